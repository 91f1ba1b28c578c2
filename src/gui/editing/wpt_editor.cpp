/*
 * Carries a waypoint record through a dialog: the constructor turns the record into text in the
 * edits, and accept() parses that text, checks it and writes it back. Coordinates pass through a
 * masked edit, a step that strips the mask's literals, and a parser that returns degrees with a
 * problem text, empty when the value can be used. The map button reads the coordinates through the
 * same two functions as OK, so both see the same position. The dialog keeps a reference to the
 * record, which must therefore outlive it.
 */
#include "gui/editing/wpt_editor.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>

#include "core/common/field_text.h"
#include "core/editing/waypoint_search.h"
#include "core/records/coordinates.h"
#include "gui/base/dialog_interface.h"
#include "gui/base/open_or_tell.h"
#include "gui/base/vtm_connect_app.h"

namespace {

// Limits in characters. The text is stored as Latin-1, one byte per character, so they bound the
// stored bytes too.
constexpr int NAME_LIMIT = 20;
constexpr int CODE_LIMIT = 31;
constexpr int COUNTRY_LIMIT = 31;
constexpr int ELEVATION_LIMIT = 15;
constexpr int DESCRIPTION_LIMIT = 127;
constexpr char NAME_MISSING[] = "a waypoint needs a name";

// Degrees, minutes with four decimals and the hemisphere, the literals fixed by the mask; the
// validator keeps the hemisphere to its two letters.
constexpr char LATITUDE_MASK[] = "99\u00B099.9999'>A;_";
// In both masks 9 takes a digit, > turns the letter after it into upper case, A takes a letter and
// ;_ makes the underscore the sign for a blank. A typed n becomes N.
constexpr char LONGITUDE_MASK[] = "999\u00B099.9999'>A;_";
// The underscore is allowed in each position because a half-filled field still holds blanks.
// Without it the validator would refuse the first digit typed into an empty field.
constexpr char LATITUDE_PATTERN[] = "[0-9_]{2}\u00B0[0-9_]{2}\\.[0-9_]{4}'[NS_]";
constexpr char LONGITUDE_PATTERN[] = "[0-9_]{3}\u00B0[0-9_]{2}\\.[0-9_]{4}'[EW_]";

// A string_view need not end in a zero byte, so its length is passed along. An empty view gives an
// empty string, which accept() reads as "no problem".
QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QLineEdit* MaskedCoordinate(QWidget* parent, const char* mask, const char* pattern) {
    auto* edit = new QLineEdit(parent);
    // Decoded as UTF-8 because the degree sign takes two bytes there; read as Latin-1 it would add
    // a stray character to the mask.
    edit->setInputMask(QString::fromUtf8(mask));
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QString::fromUtf8(pattern)), edit));
    return edit;
}

// The characters typed into the mask's positions (blanks included), without its literals.
std::string MaskedCharacters(const QLineEdit& edit) {
    // Built from displayText() because text() leaves blanks out, and the digits after a gap would
    // then move up a place. 47°30.5000'N gives 47305000N, and 47°3_.____'N gives 473_____N, so the
    // parser can still tell minutes from degrees.
    std::string text;
    for (const QChar c : edit.displayText()) {
        if (c == QChar(0xB0) || c == QLatin1Char('.') || c == QLatin1Char('\'')) continue;
        text += c.toLatin1();
    }
    return text;
}

QLineEdit* LimitedEdit(QWidget* parent, int limit) {
    auto* edit = new QLineEdit(parent);
    // The limit also cuts text set by the program: a longer stored value is shown shortened, and
    // OK writes the short form back.
    edit->setMaxLength(limit);
    return edit;
}

QString MapHost() {
    QSettings profile(QSettings::NativeFormat, QSettings::UserScope, PROFILE_ORGANIZATION,
                      PROFILE_APPLICATION);
    profile.beginGroup(QLatin1String(PROFILE_SECTION));
    // The default stands in only for an absent entry; one that is present but empty is returned
    // empty.
    return profile.value(QLatin1String(PROFILE_MAP_HOST), QLatin1String(DEFAULT_MAP_HOST))
        .toString();
}

}  // namespace

// The record is read only here. Later typing lives in the edits until accept() succeeds, which is
// why Cancel has nothing to undo.
CWptEditor::CWptEditor(QWidget* parent, CUPWaypoint& record, DialogInterface& dialogs)
    : QDialog(parent), record_(record), dialogs_(dialogs) {
    setWindowTitle(QStringLiteral("Waypoint editor"));

    name_ = LimitedEdit(this, NAME_LIMIT);
    latitude_ = MaskedCoordinate(this, LATITUDE_MASK, LATITUDE_PATTERN);
    longitude_ = MaskedCoordinate(this, LONGITUDE_MASK, LONGITUDE_PATTERN);
    code_ = LimitedEdit(this, CODE_LIMIT);
    country_ = LimitedEdit(this, COUNTRY_LIMIT);
    elevation_ = LimitedEdit(this, ELEVATION_LIMIT);
    description_ = new QPlainTextEdit(this);
    // Otherwise Tab would type a tab into the description and keyboard users could not leave it
    // that way.
    description_->setTabChangesFocus(true);
    const std::pair<QWidget*, int> ids[] = {
        {name_, 2017},    {latitude_, 1045},  {longitude_, 1046},  {code_, 2018},
        {country_, 2019}, {elevation_, 2020}, {description_, 2021}};
    // The name field, for example, becomes control2017.
    for (const auto& [widget, id] : ids) widget->setObjectName(QStringLiteral("control%1").arg(id));

    name_->setText(Latin1(WaypointName(record)));
    latitude_->setText(Latin1(FormatLatitude(record.latitude)));
    longitude_->setText(Latin1(FormatLongitude(record.longitude)));
    code_->setText(Latin1(FieldText(record.code)));
    country_->setText(Latin1(FieldText(record.country)));
    elevation_->setText(Latin1(FieldText(record.elevation)));
    description_->setPlainText(Latin1(FieldText(record.description)));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), name_);
    form->addRow(QStringLiteral("Latitude:"), latitude_);
    form->addRow(QStringLiteral("Longitude:"), longitude_);
    form->addRow(QStringLiteral("Code:"), code_);
    form->addRow(QStringLiteral("Country:"), country_);
    form->addRow(QStringLiteral("Elevation:"), elevation_);
    form->addRow(QStringLiteral("Description:"), description_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* map =
        buttons->addButton(QStringLiteral("Show in Google Maps"), QDialogButtonBox::ActionRole);
    map->setObjectName(QStringLiteral("control3"));
    // A push button in a dialog is auto-default unless told otherwise, and would take Enter from
    // OK while it has the focus.
    map->setAutoDefault(false);
    // accept() is virtual, so naming the base's slot still runs the override below with its
    // checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(map, &QPushButton::clicked, this, [this] {
        ShowWebPageOrTell(dialogs_, this, QStringLiteral("Google Maps"), MapAddressOfFields());
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

ParsedCoordinate CWptEditor::FieldLatitude() const {
    return ParseLatitudeText(MaskedCharacters(*latitude_));
}

ParsedCoordinate CWptEditor::FieldLongitude() const {
    return ParseLongitudeText(MaskedCharacters(*longitude_));
}

QString CWptEditor::MapAddressOfFields() const {
    return QString::fromStdString(
        MapAddress(MapHost().toStdString(), FieldLatitude().degrees, FieldLongitude().degrees));
}

// All checks run before the first write, so a refused OK leaves the record untouched. The
// coordinates are parsed once, and the values checked are the values stored.
void CWptEditor::accept() {
    const std::string name = name_->text().toLatin1().toStdString();
    const ParsedCoordinate latitude = FieldLatitude();
    const ParsedCoordinate longitude = FieldLongitude();
    // An empty name and one of spaces alone both count as missing.
    const bool named = name.find_first_not_of(' ') != std::string::npos;
    // The order here sets the order of the lines in the warning and which field gets the focus.
    const struct {
        QLineEdit* field;
        const char* label;
        std::string_view problem;
    } checks[] = {
        {name_, "Name", named ? std::string_view() : std::string_view(NAME_MISSING)},
        {latitude_, "Latitude", latitude.problem},
        {longitude_, "Longitude", longitude.problem},
    };
    QStringList problems;
    QLineEdit* firstWrong = nullptr;
    for (const auto& check : checks) {
        const QString problem = Latin1(check.problem);
        // Called for good fields as well, since that hides a mark left by an earlier refused OK.
        MarkField(*check.field, problem);
        if (problem.isEmpty()) continue;
        problems << QStringLiteral("%1: %2").arg(QLatin1String(check.label), problem);
        if (firstWrong == nullptr) firstWrong = check.field;
    }
    if (firstWrong != nullptr) {
        firstWrong->setFocus();
        // One message names every wrong field on a line of its own, such as "Name: a waypoint
        // needs a name".
        dialogs_.ShowWarning(this, problems.join(QLatin1Char('\n')));
        return;
    }

    SetFieldText(record_.name, name);
    record_.latitude = latitude.degrees;
    record_.longitude = longitude.degrees;
    SetFieldText(record_.code, code_->text().left(CODE_LIMIT).toLatin1().toStdString());
    SetFieldText(record_.country, country_->text().left(COUNTRY_LIMIT).toLatin1().toStdString());
    SetFieldText(record_.elevation,
                 elevation_->text().left(ELEVATION_LIMIT).toLatin1().toStdString());
    // A QPlainTextEdit has no length limit, so this cut is the one that counts: of 130 characters
    // the last three are dropped.
    SetFieldText(record_.description,
                 description_->toPlainText().left(DESCRIPTION_LIMIT).toLatin1().toStdString());
    // Closes the dialog last, so whoever waits for it finds the record complete.
    QDialog::accept();
}

void CWptEditor::MarkField(QLineEdit& field, const QString& problem) {
    // The mark is looked up by its object name among the field's children, so no member per field
    // is needed. It is made at the first problem and afterwards only shown or hidden.
    auto* mark = field.findChild<QAction*>(QLatin1String(INVALID_MARK));
    if (mark == nullptr) {
        if (problem.isEmpty()) return;
        mark = field.addAction(style()->standardIcon(QStyle::SP_MessageBoxWarning),
                               QLineEdit::TrailingPosition);
        mark->setObjectName(QLatin1String(INVALID_MARK));
    }
    mark->setToolTip(problem);
    mark->setVisible(!problem.isEmpty());
}
