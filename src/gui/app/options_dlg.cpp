/*
 * Keeps a title list and a page stack in step: a page has the same index in pages_, titles_ and
 * stack_. Page changes run through the list's current row, whether the user clicks a title or
 * SetActivePage is called, and OnRowChanged then does the switching and notifies the pages. The
 * sheet can also be switched off as a whole or around one widget, and remembers what it disabled
 * and where the focus was so that both can be restored.
 */
#include "gui/app/options_dlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QStackedWidget>
#include <algorithm>
#include <tuple>

#include "gui/base/sheet_page.h"
#include "gui/editing/opt_page_task_a.h"
#include "gui/pages/opt_page_debuging.h"
#include "gui/pages/opt_page_flight_list.h"
#include "gui/pages/opt_page_fr_status.h"
#include "gui/pages/opt_page_settings.h"
#include "gui/pages/opt_page_utilities.h"

namespace {

// A page that needs more room than a small screen leaves scrolls instead of being cut. The area
// asks for the page's own size, so that where the screen has room the window shows the page
// whole.
class PageScrollArea : public QScrollArea {
public:
    PageScrollArea(CSheetPage* page, QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        // Tab goes to the page's controls; the area scrolls to the one that takes the focus.
        setFocusPolicy(Qt::NoFocus);
        setWidget(page);
    }

    // QScrollArea's own hint is capped at a size based on the font, which would make a large page
    // scroll even on a big screen.
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return widget()->sizeHint() + QSize(frame, frame);
    }
};

}  // namespace

COptionsDlg::COptionsDlg(QWidget* parent, bool withDebugPage) : QWidget(parent) {
    setObjectName(QStringLiteral("Options"));
    titles_ = new QListWidget(this);
    titles_->setFixedWidth(SHEET_LIST_WIDTH);
    stack_ = new QStackedWidget(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titles_);
    layout->addWidget(stack_, 1);

    // The pages of the later parts of the program take these places as they come.
    statusPage_ = new COptPage_FRStatus(this);
    // The order of the AddPage calls has to match SheetPage, because callers pass those values as
    // indexes. A page inserted here without changing the enum would shift the ones after it.
    AddPage(statusPage_);
    flightsPage_ = new COptPage_FlightList(this);
    AddPage(flightsPage_);
    settingsPage_ = new COptPage_Settings(this);
    AddPage(settingsPage_);
    taskA_ = new COptPage_TaskA(this);
    AddPage(taskA_);
    taskB_ = new COptPage_TaskA(this);
    AddPage(taskB_);
    utilitiesPage_ = new COptPage_ObsZone(this);
    AddPage(utilitiesPage_);
    // Added last, so that leaving it out moves no other index; PageCount is then 6 instead of 7.
    if (withDebugPage) {
        debugPage_ = new COptPage_Utils(this);
        AddPage(debugPage_);
    }
    // Connected once the pages are in, so filling the list activates none of them. active_ stays
    // -1 until a row is first chosen.
    connect(titles_, &QListWidget::currentRowChanged, this, &COptionsDlg::OnRowChanged);
}

void COptionsDlg::AddPage(CSheetPage* page) {
    pages_.push_back(page);
    titles_->addItem(page->Title());
    stack_->addWidget(new PageScrollArea(page, stack_));
}

void COptionsDlg::BindDeclarations(sDecl& taskA, sDecl& taskB) {
    for (auto [page, record, letter] : {std::tuple{taskA_, &taskA, 'A'}, {taskB_, &taskB, 'B'}}) {
        page->BindDeclaration(record, letter);
        // The row is found by looking the page up in pages_, 3 for Task A and 4 for Task B. The
        // title is read again because the one listed at construction was taken before the binding.
        titles_->item(int(std::find(pages_.begin(), pages_.end(), page) - pages_.begin()))
            ->setText(page->Title());
    }
}

QString COptionsDlg::PageTitle(int index) const {
    return titles_->item(index)->text();
}

// Only moves the row; OnRowChanged does the rest through the signal. Asking for the row already
// current emits nothing, so no handler runs twice.
void COptionsDlg::SetActivePage(int index) {
    if (index < 0 || index >= PageCount()) return;
    titles_->setCurrentRow(index);
}

// Walks down only the branch that holds `stillUsable`. A sibling beside that branch is disabled as
// a whole, which covers its children, while the ancestors stay enabled, since disabling one would
// disable `stillUsable` too.
void COptionsDlg::DisableAround(QWidget& root, QWidget& stillUsable) {
    for (QWidget* child : root.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == &stillUsable) continue;
        if (child->isAncestorOf(&stillUsable)) {
            DisableAround(*child, stillUsable);
        } else if (child->isEnabled()) {
            // Only what was on goes back on: a control off for its own reason stays off.
            child->setEnabled(false);
            disabledAround_.emplace_back(child);
        }
    }
}

// The old page hears that it is leaving before active_ and the stack change, and the new one is
// told once it is shown. Row -1, a list with no current row, is ignored, and on the first
// activation there is no old page to tell.
void COptionsDlg::OnRowChanged(int row) {
    if (row < 0 || row == active_) return;
    if (active_ >= 0) pages_[active_]->OnKillActive();
    active_ = row;
    stack_->setCurrentIndex(row);
    pages_[row]->OnSetActive();
    emit PageChanged(row);
}

void COptionsDlg::EnableKeepingFocus(bool enabled, QWidget* stillUsable) {
    // Disabling around a widget leaves the sheet itself enabled, so a non-empty disabledAround_
    // also counts as off. A second disabling call therefore neither overwrites the remembered
    // focus nor collects widgets again.
    const bool wasEnabled = isEnabled() && disabledAround_.empty();
    if (!enabled && wasEnabled) {
        // Read before anything is disabled, because Qt moves the focus away from a widget that is
        // being disabled.
        QWidget* focus = QApplication::focusWidget();
        focusInSheet_ = focus && isAncestorOf(focus) ? focus : nullptr;
    }
    if (enabled) {
        setEnabled(true);
        // The pointers are QPointers: a widget deleted in the meantime reads as null and is
        // skipped.
        for (const QPointer<QWidget>& widget : disabledAround_)
            if (widget) widget->setEnabled(true);
        disabledAround_.clear();
    } else if (wasEnabled && stillUsable && isAncestorOf(stillUsable)) {
        DisableAround(*this, *stillUsable);
    } else if (wasEnabled) {
        setEnabled(false);
    }
    if (!enabled) {
        focusMovedTo_ = QApplication::focusWidget();
        return;
    }
    // Focus goes back only if it still sits where the disabling left it. If the user has moved it
    // since, or the old control is now hidden, it stays where it is.
    if (focusInSheet_ && QApplication::focusWidget() == focusMovedTo_ &&
        focusInSheet_->isVisible())
        focusInSheet_->setFocus(Qt::OtherFocusReason);
    focusInSheet_ = nullptr;
    focusMovedTo_ = nullptr;
}
