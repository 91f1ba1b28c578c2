/*
 * Moves recorder settings between a binary record, config_, and the widgets of a form, with
 * SettingsForm as the step between them. Records from the recorder or the settings file go into
 * config_, and Fill then shows them. Saving and uploading go the other way: Collect reads the
 * widgets into config_ and has to succeed before anything is written or sent. Three binding tables
 * pair each widget with its form field, and the same loops over them serve both directions.
 */
#include "gui/pages/opt_page_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cstring>

#include "core/files/atomic_file.h"
#include "core/link/connection_controller.h"
#include "core/records/read_back.h"
#include "gui/base/dialog_interface.h"
#include "gui/base/owned_file_save.h"
#include "gui/base/page_host.h"
#include "gui/base/vtm_connect_app.h"
#include "ui_opt_page_settings.h"

namespace {

// Widest texts the edits are sized for: a number of a 16-bit field, a voltage as "%f" shows it.
constexpr char NUMBER_WIDTH_TEXT[] = "000000";
constexpr char VOLTAGE_WIDTH_TEXT[] = "00.0000000";
const QString OUT_OF_RANGE_FRAME = QStringLiteral("QLineEdit { border: 2px solid red; }");
constexpr char FROM_RECORDER[] = "from the recorder, %1";
constexpr char FROM_FILE[] = "from the saved file";
constexpr char FROM_NOWHERE[] = "not downloaded this session";

// Member pointers tie a line edit to its text in SettingsForm, so one loop can read, show or mark
// all the edits. digitsOnly keeps signs and decimal points from being typed.
struct EditBinding {
    QLineEdit* Ui::SettingsPage::*edit;
    std::string SettingsForm::*text;
    bool digitsOnly;
};
// A new row here is enough for the edit to be shown, collected and marked; only a voltage must
// also be named in the constructor to get the wider size.
constexpr EditBinding EDITS[] = {
    {&Ui::SettingsPage::control2017, &SettingsForm::startGroundSpeed, true},
    {&Ui::SettingsPage::control2018, &SettingsForm::startVerticalSpeed, true},
    {&Ui::SettingsPage::control2021, &SettingsForm::startTime, true},
    {&Ui::SettingsPage::control2024, &SettingsForm::stopGroundSpeed, true},
    {&Ui::SettingsPage::control2026, &SettingsForm::minimumHeight, true},
    {&Ui::SettingsPage::control2025, &SettingsForm::stopTimeMinutes, true},
    {&Ui::SettingsPage::control2019, &SettingsForm::samplingRate, false},
    {&Ui::SettingsPage::control2020, &SettingsForm::samplingRateNearWpt, false},
    {&Ui::SettingsPage::control2037, &SettingsForm::vCutOff, false},
    {&Ui::SettingsPage::control2038, &SettingsForm::vBlinkStart, false},
    {&Ui::SettingsPage::control2041, &SettingsForm::igcDaysCopy, true},
};

struct CheckBinding {
    QCheckBox* Ui::SettingsPage::*box;
    bool SettingsForm::*checked;
};
constexpr CheckBinding CHECKS[] = {
    {&Ui::SettingsPage::control1027, &SettingsForm::nmeaOut},
    {&Ui::SettingsPage::control2039, &SettingsForm::bluetooth},
    {&Ui::SettingsPage::control2036, &SettingsForm::pdaPower},
    {&Ui::SettingsPage::control2033, &SettingsForm::beepOnRecordingStart},
    {&Ui::SettingsPage::control2034, &SettingsForm::beepOnZoneEntry},
    {&Ui::SettingsPage::control2043, &SettingsForm::accel},
};

// The form holds the position in BAUD_RATE_TEXTS, not the rate itself, so the lists must be filled
// in that order.
struct BaudBinding {
    QComboBox* Ui::SettingsPage::*list;
    int SettingsForm::*index;
};
constexpr BaudBinding BAUD_LISTS[] = {
    {&Ui::SettingsPage::control3303, &SettingsForm::nmeaBaudIndex},
    {&Ui::SettingsPage::control2012, &SettingsForm::bluetoothBaudIndex},
};

}  // namespace

COptPage_Settings::COptPage_Settings(QWidget* parent)
    : CSheetPage(QStringLiteral("Settings"), parent),
      ui_(std::make_unique<Ui::SettingsPage>()),
      config_(NewVtmConfig()) {
    // The sheet scrolls the page where a small screen leaves it too little room.
    auto* form = new QWidget(this);
    // The designed widgets become children of form, not of the page itself, which leaves room in
    // the page's own layout for the source row above them.
    ui_->setupUi(form);
    // Before the groups: whether the values are the recorder's, the file's or the defaults.
    source_ = new QLabel(QString::fromLatin1(FROM_NOWHERE), this);
    source_->setObjectName(QStringLiteral("settingsSource"));
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(new QLabel(QStringLiteral("Values shown:"), this));
    sourceRow->addWidget(source_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(sourceRow);
    layout->addWidget(form);

    const QFontMetrics metrics = fontMetrics();
    // The pattern also accepts an empty text, so a field can be cleared while typing. It limits
    // the characters only; whether the number is in range is settled in Collect.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (const EditBinding& binding : EDITS) {
        QLineEdit* edit = (*ui_).*binding.edit;
        if (binding.digitsOnly) edit->setValidator(digits);
        // Voltages are told by their form field: they get room for ten characters, the other edits
        // for six, plus two average characters each. This caps the width on screen, not the length
        // of the text.
        const bool voltage = binding.text == &SettingsForm::vCutOff ||
                             binding.text == &SettingsForm::vBlinkStart;
        const QString widest = QLatin1String(voltage ? VOLTAGE_WIDTH_TEXT : NUMBER_WIDTH_TEXT);
        edit->setMaximumWidth(metrics.horizontalAdvance(widest) + 2 * metrics.averageCharWidth());
        // textEdited comes from the user's typing and not from setText, so the red frame goes at
        // the first change the user makes to that edit.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { MarkOutOfRange(edit, false); });
    }
    for (const BaudBinding& binding : BAUD_LISTS) {
        QComboBox* list = (*ui_).*binding.list;
        for (std::string_view rate : BAUD_RATE_TEXTS)
            list->addItem(QString::fromLatin1(rate.data(), qsizetype(rate.size())));
        // Nothing is selected until a rate is shown, so a rate that no entry begins with
        // goes back as it came.
        list->setCurrentIndex(NO_BAUD_SELECTION);
    }

    connect(ui_->control2009, &QPushButton::clicked, this, [this] { SaveSettings(); });
}

// Defined here because destroying ui_ needs the complete Ui::SettingsPage, which
// ui_opt_page_settings.h brings in.
COptPage_Settings::~COptPage_Settings() = default;

// Sets the file that SaveSettings later writes and reloads. Only a result of 1 from
// ReadSettingsFile counts as read; otherwise the page shows what config_ holds and does not name
// the file as its source.
void COptPage_Settings::ReadSettings(const std::filesystem::path& path) {
    file_ = SyncedFile(path);
    bool read = false;
    ReadOwnedFile(
        file_, [this, &read] { read = ReadSettingsFile(file_.Path(), config_) == 1; },
        [this] { return SettingsFileText(config_); });
    Fill();
    source_->setText(QString::fromLatin1(read ? FROM_FILE : FROM_NOWHERE));
}

// Collect comes first, so a wrong value is framed even without a host. True means saved; a refused
// value, a missing host and any other outcome all give false.
bool COptPage_Settings::SaveSettings() {
    if (!Collect() || !host_) return false;
    const SaveOutcome outcome = SaveOwnedFile(
        this, host_->Dialogs(),
        {.file = file_,
         .failureText = QStringLiteral("Error while saving settings file %1\n")
                            .arg(QLatin1String(SETTINGS_FILE_NAME)),
         .text = [this] { return SettingsFileText(config_); },
         .write =
             [this](const std::string& text) { return WriteFileAtomically(file_.Path(), text); },
         .reload =
             [this](std::string&) {
                 // The widgets still show the values collected for this save, so Fill has to
                 // follow the read.
                 ReadSettingsFile(file_.Path(), config_);
                 Fill();
                 source_->setText(QString::fromLatin1(FROM_FILE));
                 return true;
             }});
    return outcome == SaveOutcome::Saved;
}

void COptPage_Settings::Download() {
    if (host_) host_->Controller().RequestSettings();
}

void COptPage_Settings::Upload() {
    if (!host_ || !Collect()) return;
    // config_ goes out as its raw bytes, so the layout and size of VtmConfig must match the
    // recorder's record exactly.
    const int result =
        host_->Controller().SendSettings(std::span<const std::uint8_t, DEVICE_CONFIG_SIZE>(
            reinterpret_cast<const std::uint8_t*>(&config_), DEVICE_CONFIG_SIZE));
    if (result != 1) return;
    // What the recorder now holds, asked for again: its answer comes as any settings do.
    readBack_->Start(*host_, QStringLiteral("Settings"),
                     [sent = config_](std::span<const std::uint8_t> record) {
                         // sent is a copy made at the upload, because ReceiveConfig overwrites
                         // config_ when a record comes in; comparing with config_ itself could
                         // compare the answer with itself.
                         VtmConfig back;
                         std::memcpy(&back, record.data(), sizeof back);
                         return SettingsDifferences(sent, back);
                     });
    // Requested only after the comparison is set up, so the answer cannot come before it.
    host_->Controller().RequestSettings();
}

// Replaces the whole of config_, and with it whatever was typed but not yet collected. The source
// text then carries the time of arrival, such as "from the recorder, 14:05".
void COptPage_Settings::ReceiveConfig(std::span<const std::uint8_t, DEVICE_CONFIG_SIZE> record) {
    std::memcpy(&config_, record.data(), sizeof config_);
    Fill();
    source_->setText(
        QString::fromLatin1(FROM_RECORDER).arg(now_().toString(QStringLiteral("HH:mm"))));
}

// Takes the widgets as they stand, without any check; a baud list with nothing selected gives a
// negative index.
SettingsForm COptPage_Settings::ShownForm() const {
    SettingsForm form;
    for (const EditBinding& binding : EDITS)
        form.*binding.text = ((*ui_).*binding.edit)->text().toLatin1().toStdString();
    for (const CheckBinding& binding : CHECKS)
        form.*binding.checked = ((*ui_).*binding.box)->isChecked();
    for (const BaudBinding& binding : BAUD_LISTS)
        form.*binding.index = ((*ui_).*binding.list)->currentIndex();
    return form;
}

// Writes every bound widget, so the form passed in must be complete: a field left at its default
// would overwrite what is shown.
void COptPage_Settings::Show(const SettingsForm& form) {
    for (const EditBinding& binding : EDITS) {
        const std::string& text = form.*binding.text;
        ((*ui_).*binding.edit)->setText(QString::fromLatin1(text.data(), qsizetype(text.size())));
    }
    for (const CheckBinding& binding : CHECKS)
        ((*ui_).*binding.box)->setChecked(form.*binding.checked);
    for (const BaudBinding& binding : BAUD_LISTS)
        ((*ui_).*binding.list)->setCurrentIndex(form.*binding.index);
}

void COptPage_Settings::Fill() {
    // The lists start from what they show, so a rate no entry begins with keeps the selection.
    SettingsForm form = ShownForm();
    FillSettingsForm(config_, form);
    Show(form);
}

// Old frames are cleared first, so at most one edit is marked: that of the problem reported. It
// also gets the focus with its text selected, ready to be typed over. Without a host the warning
// is left out, but the result is still false.
bool COptPage_Settings::Collect() {
    for (const EditBinding& binding : EDITS) MarkOutOfRange((*ui_).*binding.edit, false);
    const std::optional<SettingsFormProblem> problem = CollectSettingsForm(ShownForm(), config_);
    if (!problem) return true;
    QLineEdit* edit = EditOf(problem->edit);
    MarkOutOfRange(edit, true);
    edit->setFocus();
    edit->selectAll();
    if (host_) {
        const std::string text = problem->problem.Text();
        host_->Dialogs().ShowWarning(this,
                                     QString::fromLatin1(text.data(), qsizetype(text.size())));
    }
    return false;
}

// Collect uses the result without a null check, so each field that CollectSettingsForm can report
// needs a row in EDITS.
QLineEdit* COptPage_Settings::EditOf(std::string SettingsForm::*text) const {
    for (const EditBinding& binding : EDITS)
        if (binding.text == text) return (*ui_).*binding.edit;
    return nullptr;
}

// An empty style sheet gives the edit its normal look back.
void COptPage_Settings::MarkOutOfRange(QLineEdit* edit, bool marked) {
    edit->setStyleSheet(marked ? OUT_OF_RANGE_FRAME : QString());
}

// The search goes through nested children too, so it reaches the widgets inside the form; an
// unknown number gives null.
QWidget* COptPage_Settings::Control(int id) const {
    return findChild<QWidget*>(QStringLiteral("control%1").arg(id));
}
