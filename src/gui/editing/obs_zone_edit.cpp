/*
 * A modal dialog that edits the observation zone of the caller's task point in place, with a
 * drawing that follows the edits. The fields are filled from the zone through ZoneEntriesOf; after
 * that, Entries gathers them and StoreZone writes them back, on finished edits by way of ApplyZone
 * and once more on OK. The dialog holds a reference to the point, which must outlive it.
 */
#include "gui/editing/obs_zone_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/editing/obs_zone_rules.h"
#include "gui/editing/obs_zone_viewer.h"

namespace {

// These limit the length and not the value: three digits let an angle of 999 through to StoreZone.
constexpr int DISTANCE_DIGITS = 5;
constexpr int ANGLE_DIGITS = 3;
constexpr int FIELD_MARGIN = 12;  // the frame and text margins of a line edit, in pixels
constexpr char METRES[] = "m";
constexpr char DEGREES[] = "\u00B0";

// Digits only, without placeholders, and the unit beside the field.
QLineEdit* NumberField(QWidget* parent, int id, int digits) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("control%1").arg(id));
    // The pattern accepts an empty field too; QLineEdit sends editingFinished only for acceptable
    // input, so without the 0 a cleared field would not reach ApplyZone.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), edit));
    edit->setMaxLength(digits);
    // Room for every digit and the cursor, however narrow the dialog is made.
    edit->setMinimumWidth(
        edit->fontMetrics().horizontalAdvance(QString(digits + 1, QLatin1Char('0'))) +
        FIELD_MARGIN);
    return edit;
}

// The layout makes the field a child of the new box; the stretch of 1 gives it the spare width,
// and the unit keeps its own.
QWidget* WithUnit(QWidget* parent, QLineEdit* edit, const char* unit) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(edit, 1);
    row->addWidget(new QLabel(QString::fromUtf8(unit), box));
    return box;
}

std::string Digits(const QLineEdit& edit) {
    return edit.text().toLatin1().toStdString();
}

}  // namespace

CObsZoneEdit::CObsZoneEdit(QWidget* parent, sTaskPoint& point) : QDialog(parent), point_(point) {
    setWindowTitle(QStringLiteral("Observation zone"));

    viewer_ = new CObsZoneViewer(this);
    viewer_->setObjectName(QStringLiteral("control1047"));
    lineOnly_ = new QCheckBox(QStringLiteral("Line only"), this);
    lineOnly_->setObjectName(QStringLiteral("control2011"));
    direction_ = new QComboBox(this);
    direction_->setObjectName(QStringLiteral("control2010"));
    // The position in ZONE_DIRECTIONS is the value exchanged as entries.direction, so the items
    // must keep that order.
    for (const char* text : ZONE_DIRECTIONS) direction_->addItem(QString::fromLatin1(text));
    maxAlt_ = NumberField(this, 2017, DISTANCE_DIGITS);
    angle_ = NumberField(this, 2018, ANGLE_DIGITS);
    radius1_ = NumberField(this, 2019, DISTANCE_DIGITS);
    angle1_ = NumberField(this, 2020, ANGLE_DIGITS);
    radius2_ = NumberField(this, 2021, DISTANCE_DIGITS);
    angle2_ = NumberField(this, 2022, ANGLE_DIGITS);

    auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setBuddy(buddy);
        return l;
    };
    auto* fields = new QGridLayout;
    fields->addWidget(lineOnly_, 0, 0, 1, 4);
    fields->addWidget(label("Max. alt (m)", maxAlt_), 0, 4, 1, 2, Qt::AlignRight);
    fields->addWidget(maxAlt_, 0, 6, 1, 2);
    fields->addWidget(label("Direction:", direction_), 1, 0);
    fields->addWidget(direction_, 1, 1, 1, 3);
    fields->addWidget(label("Angle:", angle_), 1, 4, 1, 2, Qt::AlignRight);
    fields->addWidget(WithUnit(this, angle_, DEGREES), 1, 6, 1, 2);
    const struct {
        const char* label;
        QLineEdit* edit;
        const char* unit;
    } row[] = {{"Radius1:", radius1_, METRES},
               {"Angle1:", angle1_, DEGREES},
               {"Radius2:", radius2_, METRES},
               {"Angle2:", angle2_, DEGREES}};
    // Each pair takes two of the grid's eight columns: Radius2, with i = 2, has its label in
    // column 4 and its field in column 5.
    for (int i = 0; i < 4; ++i) {
        fields->addWidget(label(row[i].label, row[i].edit), 2, 2 * i);
        fields->addWidget(WithUnit(this, row[i].edit, row[i].unit), 2, 2 * i + 1);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(viewer_, 1);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    // Tab goes along the rows as laid out, so maxAlt_ comes before direction_ although it is
    // created after it.
    QWidget* const order[] = {lineOnly_, maxAlt_, direction_, angle_,
                              radius1_,  angle1_, radius2_,   angle2_};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    const ZoneEntries entries = ZoneEntriesOf(point_.zone);
    direction_->setCurrentIndex(entries.direction);
    lineOnly_->setChecked(entries.lineOnly);
    radius1_->setText(QString::fromStdString(entries.radius1));
    angle1_->setText(QString::fromStdString(entries.angle1));
    radius2_->setText(QString::fromStdString(entries.radius2));
    angle2_->setText(QString::fromStdString(entries.angle2));
    angle_->setText(QString::fromStdString(entries.angle));
    maxAlt_->setText(QString::fromStdString(entries.maxAlt));

    // maxAlt_ and direction_ are not connected: a change there is stored with the next ApplyZone
    // or by accept.
    for (QLineEdit* edit : {radius1_, angle1_, radius2_, angle2_, angle_})
        connect(edit, &QLineEdit::editingFinished, this, &CObsZoneEdit::ApplyZone);
    // clicked comes from the user alone, unlike toggled, which setChecked would send as well.
    connect(lineOnly_, &QCheckBox::clicked, this, &CObsZoneEdit::ApplyZone);

    viewer_->SetPoint(&point_);
    // Must follow the filling of all fields, since it stores what they hold; run earlier, it would
    // write empty entries over the zone.
    ApplyZone();
}

ZoneEntries CObsZoneEdit::Entries() const {
    ZoneEntries entries;
    entries.direction = direction_->currentIndex();
    entries.lineOnly = lineOnly_->isChecked();
    entries.radius1 = Digits(*radius1_);
    entries.angle1 = Digits(*angle1_);
    entries.radius2 = Digits(*radius2_);
    entries.angle2 = Digits(*angle2_);
    entries.angle = Digits(*angle_);
    entries.maxAlt = Digits(*maxAlt_);
    return entries;
}

void CObsZoneEdit::ApplyZone() {
    StoreZone(Entries(), point_.zone);
    viewer_->repaint();
    // With a line only, radius1_ alone of the zone's number fields stays open. The disabled ones
    // keep their texts, and Entries still reads them.
    const bool sectors = !lineOnly_->isChecked();
    for (QLineEdit* edit : {angle1_, radius2_, angle2_, angle_}) edit->setEnabled(sectors);
}

void CObsZoneEdit::accept() {
    StoreZone(Entries(), point_.zone);
    QDialog::accept();
}

// Blocks until the dialog closes; true means that it was closed with OK.
bool EditZoneInDialog(QWidget* parent, sTaskPoint& point) {
    CObsZoneEdit editor(parent, point);
    return editor.exec() == QDialog::Accepted;
}
