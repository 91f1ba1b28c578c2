/*
 * Lays out a grid of fixed labels and selectable value texts, and switches the values between a
 * device record and a not-connected form. Labels, value widgets and VALUE_CONTROLS are matched by
 * row position alone, so a change of order in one has to be made in all of them.
 */
#include "gui/pages/opt_page_fr_status.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>

#include "core/link/device_info_text.h"

namespace {

constexpr char NOT_CONNECTED[] = "   not connected";
constexpr int VALUE_FONT_PIXELS = 20;

}  // namespace

COptPage_FRStatus::COptPage_FRStatus(QWidget* parent)
    : CSheetPage(QStringLiteral("FR Status"), parent) {
    QFont valueFont(QStringLiteral("Arial"));
    valueFont.setPixelSize(VALUE_FONT_PIXELS);
    valueFont.setWeight(QFont::Bold);

    auto* layout = new QGridLayout(this);
    const auto labels = DeviceInfoLabels();
    for (std::size_t row = 0; row < values_.size(); ++row) {
        layout->addWidget(
            new QLabel(QString::fromLatin1(labels[row].data(), labels[row].size()), this), int(row),
            0);
        values_[row] = new QLabel(this);
        values_[row]->setObjectName(QStringLiteral("value%1").arg(VALUE_CONTROLS[row]));
        values_[row]->setFont(valueFont);
        values_[row]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A long recorder text wraps instead of widening the window.
        values_[row]->setWordWrap(true);
        layout->addWidget(values_[row], int(row), 1);
    }
    layout->setColumnStretch(1, 1);
    // The empty row after the last one takes the spare height, so the rows above stay close
    // together.
    layout->setRowStretch(int(values_.size()), 1);
    values_[0]->setText(QString::fromLatin1(NOT_CONNECTED));
}

void COptPage_FRStatus::Fill(const sDeviceInfo* info) {
    if (info == nullptr) {
        values_[0]->setText(QString::fromLatin1(NOT_CONNECTED));
        // The other rows are emptied so that no value of an earlier record stays in sight.
        for (std::size_t row = 1; row < values_.size(); ++row) values_[row]->clear();
        return;
    }
    const auto texts = DeviceInfoValues(*info);
    for (std::size_t row = 0; row < values_.size(); ++row)
        values_[row]->setText(QString::fromLatin1(texts[row].data(), qsizetype(texts[row].size())));
}

// Finds the row by its number's place in VALUE_CONTROLS: 1022 stands last there and gives row 8.
// An unknown number gives an empty string.
QString COptPage_FRStatus::ValueText(int controlId) const {
    for (std::size_t row = 0; row < values_.size(); ++row)
        if (VALUE_CONTROLS[row] == controlId) return values_[row]->text();
    return {};
}
