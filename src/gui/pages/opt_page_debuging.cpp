/*
 * Gathers trace lines in a string list and keeps the debug options as a 32-bit mask beside a check
 * list. Reading goes from file to mask_ to the checks, saving from the checks to mask_ to the
 * file. Ticking an entry leaves mask_ as it was until SaveDebugOptions runs. ReadDebugOptions has
 * to come first, as it sets the file that a save writes to.
 */
#include "gui/pages/opt_page_debuging.h"

#include <QListView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStringListModel>
#include "core/files/atomic_file.h"
#include "core/records/debug_options.h"
#include "gui/base/owned_file_save.h"
#include "gui/base/page_host.h"
#include "gui/base/vtm_connect_app.h"
#include "ui_opt_page_debuging.h"

namespace {

constexpr int OPTION_ROWS = 7;  // the 28 options in four columns
constexpr int BIT_ROLE = Qt::UserRole;

}  // namespace

COptPage_Utils::COptPage_Utils(QWidget* parent)
    : CSheetPage(QStringLiteral("Debuging"), parent), ui_(std::make_unique<Ui::DebuggingPage>()) {
    ui_->setupUi(this);
    lines_ = new QStringListModel(this);
    ui_->control1003->setModel(lines_);

    options_ = new QStandardItemModel(this);
    for (const DebugOption& option : DEBUG_OPTIONS) {
        auto* item = new QStandardItem(QString::fromLatin1(option.name.data(),
                                                           qsizetype(option.name.size())));
        item->setCheckable(true);
        item->setCheckState(Qt::Unchecked);
        // The bit travels with the item, so the order of the rows need not follow the bit numbers.
        item->setData(option.bit, BIT_ROLE);
        options_->appendRow(item);
    }
    QListView* checks = ui_->control1026;
    checks->setModel(options_);
    // The model must be set and filled by now, since without rows there is no height to measure. A
    // hint of 18 with a spacing of 2 gives 22 per row, so seven rows take 154 before the frame and
    // the scroll bar are added.
    const int rowHeight = checks->sizeHintForRow(0) + 2 * checks->spacing();
    checks->setFixedHeight(OPTION_ROWS * rowHeight + 2 * checks->frameWidth() +
                           checks->horizontalScrollBar()->sizeHint().height());

    connect(ui_->control2009, &QPushButton::clicked, this, [this] { SaveDebugOptions(); });
}

COptPage_Utils::~COptPage_Utils() = default;

QListView* COptPage_Utils::DebugList() const {
    return ui_->control1003;
}

QStringList COptPage_Utils::DebugLines() const {
    return lines_->stringList();
}

void COptPage_Utils::AddLine(const QString& line) {
    // Trace lines may end in a line feed; a list entry shows one line.
    QString text = line;
    // Just one line feed is removed; a text ending in two keeps the first.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    const int row = lines_->rowCount();
    lines_->insertRows(row, 1);
    lines_->setData(lines_->index(row), text);
}

void COptPage_Utils::SelectLastLine() {
    const int rows = lines_->rowCount();
    // With an empty list the last row would be -1.
    if (rows == 0) return;
    ui_->control1003->setCurrentIndex(lines_->index(rows - 1));
    ui_->control1003->scrollToBottom();
}

void COptPage_Utils::ReadDebugOptions(const std::filesystem::path& path) {
    file_ = SyncedFile(path);
    // Without a file no option is on; that is no failure worth a message.
    ReadOwnedFile(
        file_,
        [this] {
            // Cleared first, so no bits of an earlier read remain if the file supplies none.
            mask_ = 0;
            ReadDebugOptionsFile(file_.Path(), mask_);
        },
        [this] { return DebugOptionsText(mask_); });
    ShowMask();
}

void COptPage_Utils::ShowMask() {
    for (int row = 0; row < options_->rowCount(); ++row) {
        QStandardItem* item = options_->item(row);
        // With mask 5, bit 2 gives 5 >> 2 = 1 and is checked, while bit 1 gives 2, whose lowest
        // bit is 0. Bit numbers must stay within 0 to 31.
        const bool on = (mask_ >> item->data(BIT_ROLE).toInt()) & 1u;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

bool COptPage_Utils::SaveDebugOptions() {
    // Built up from zero: bits 0 and 3 checked give 1 + 8 = 9. A bit that has no entry in the list
    // is therefore dropped from the mask.
    std::uint32_t mask = 0;
    for (int row = 0; row < options_->rowCount(); ++row) {
        const QStandardItem* item = options_->item(row);
        if (item->checkState() == Qt::Checked) mask |= 1u << item->data(BIT_ROLE).toInt();
    }
    // Set before the save because the text callback below reads mask_. It keeps the new value even
    // when there is no host and the function returns false.
    mask_ = mask;
    if (!host_) return false;
    // A file that silently fails to appear would only show up later as a failed export.
    const SaveOutcome outcome = SaveOwnedFile(
        this, host_->Dialogs(),
        {.file = file_,
         .failureText = QStringLiteral("Error while saving debug options file %1\n")
                            .arg(QLatin1String(DEBUG_OPTIONS_FILE_NAME)),
         .text = [this] { return DebugOptionsText(mask_); },
         .write =
             [this](const std::string& text) { return WriteFileAtomically(file_.Path(), text); },
         .reload =
             [this](std::string&) {
                 // A reload discards the ticks just made: the mask is read afresh and ShowMask
                 // brings the check list back in line with it.
                 mask_ = 0;
                 ReadDebugOptionsFile(file_.Path(), mask_);
                 ShowMask();
                 return true;
             }});
    return outcome == SaveOutcome::Saved;
}
