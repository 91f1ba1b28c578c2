/*
 * Collects lines in a list widget; adding a line does not scroll, so the view follows only when
 * SelectLastLine is called.
 */
#include "flights/opt_page_utils.h"

#include <QListWidget>
#include <QVBoxLayout>

COptPage_Utils::COptPage_Utils(QWidget* parent) : CSheetPage(QStringLiteral("Debuging"), parent) {
    debugList_ = new QListWidget(this);
    debugList_->setObjectName(QStringLiteral("debugList"));
    // Lets the view measure one item and reuse its size, which matters in a long list.
    debugList_->setUniformItemSizes(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(debugList_);
}

void COptPage_Utils::AddLine(const QString& line) {
    // Trace lines may end in a line feed; a list entry shows one line.
    QString text = line;
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    debugList_->addItem(text);
}

void COptPage_Utils::SelectLastLine() {
    // An empty list has no last row to select.
    if (debugList_->count() == 0) return;
    debugList_->setCurrentRow(debugList_->count() - 1);
    debugList_->scrollToBottom();
}
