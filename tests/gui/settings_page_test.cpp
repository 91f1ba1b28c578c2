// The Settings page: what each control shows of the record and takes back, and the record's way
// to and from the recorder through the window.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstring>
#include <vector>

#include "gui/app/options_dlg.h"
#include "gui/pages/opt_page_settings.h"
#include "window_fixture.h"

namespace {

// Follows the settings record between the recorder, the page and its controls. Fill() puts the
// page's record into the controls and Collect() takes it back; the first tests call them directly
// on a lone page. The window tests go the whole way: open, connect to the simulator, select the
// Settings page, then trigger a toolbar button. An answer from the recorder takes effect only once
// DeliverData() has run, so it comes before checks that depend on one.
QLineEdit* Edit(const COptPage_Settings& page, int id) {
    return qobject_cast<QLineEdit*>(page.Control(id));
}

// What a control shows: an edit's text, a check box's state, a list's selected text.
QString Shown(const COptPage_Settings& page, int id) {
    // A null control falls through all three casts, so a wrong id ends as "no control" in a failed
    // comparison, not in a crash.
    const QWidget* control = page.Control(id);
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
    if (const auto* box = qobject_cast<const QCheckBox*>(control))
        return box->isChecked() ? QStringLiteral("checked") : QStringLiteral("clear");
    if (const auto* list = qobject_cast<const QComboBox*>(control)) return list->currentText();
    return QStringLiteral("no control");
}

// The numeric fields differ from one another, so two controls that swapped their fields would be
// noticed. The fill pattern is laid first and the named fields over it; bytes no control shows
// must come through a round trip unchanged.
VtmConfig DistinctRecord() {
    VtmConfig config;
    std::memset(&config, 0xA5, sizeof config);  // reserved bytes and the GPS sentences
    config.startGroundSpeed = 31;
    config.startVerticalSpeed = 2;
    config.startTimeSec = 7;
    config.stopGroundSpeed = 4;
    config.stopMinimumHeight = 620;
    config.stopTimeSec = 600;
    config.samplingRate = 3;
    config.samplingRateNearWpt = 6;
    config.nmeaOut = 1;
    config.nmeaBaudRate = 38400;
    config.bluetoothEnabled = 0;
    config.bluetoothBaudRate = 57600;
    config.pdaPowerEnabled = 1;
    config.pdaVCutOff = 7.5f;
    config.pdaVBlinkStart = 9.25f;
    config.beepsFlag = 8;
    config.igcAccel = 0;
    config.igcDaysCopy = 9;
    return config;
}

TEST(SettingsPageTest, EachControlShowsItsFieldAndGivesItBack) {
    COptPage_Settings page;
    const VtmConfig record = DistinctRecord();
    page.Config() = record;
    page.Fill();
    // Some controls show a converted value: the stop time of 600 s reads 10 minutes, the voltages
    // have six decimals, and a beepsFlag of 8 checks 2034 and leaves 2033 clear.
    const struct {
        int id;
        const char* shown;
    } controls[] = {
        {2017, "31"},      {2018, "2"},        {2021, "7"},        {2024, "4"},
        {2026, "620"},     {2025, "10"},       {2019, "3"},        {2020, "6"},
        {1027, "checked"}, {3303, "38400"},    {2039, "clear"},    {2012, "57600"},
        {2036, "checked"}, {2037, "7.500000"}, {2038, "9.250000"}, {2033, "clear"},
        {2034, "checked"}, {2043, "clear"},    {2041, "9"},
    };
    for (const auto& c : controls) EXPECT_EQ(Shown(page, c.id), QLatin1String(c.shown)) << c.id;

    EXPECT_TRUE(page.Collect());
    // The whole record is compared, reserved bytes included, so Collect() may write only the
    // fields it has controls for. 7.5 and 9.25 are exact in binary, so their way through text
    // gives back the same bits.
    EXPECT_EQ(std::memcmp(&page.Config(), &record, sizeof record), 0);

    // Edits reach the record only when collected; the stop time is typed in minutes.
    Edit(page, 2017)->setText(QStringLiteral("250"));
    Edit(page, 2025)->setText(QStringLiteral("5"));
    qobject_cast<QCheckBox*>(page.Control(2033))->setChecked(true);
    qobject_cast<QComboBox*>(page.Control(3303))->setCurrentIndex(5);
    EXPECT_EQ(page.Config().startGroundSpeed, 31);
    EXPECT_TRUE(page.Collect());
    EXPECT_EQ(page.Config().startGroundSpeed, 250);
    EXPECT_EQ(page.Config().stopTimeSec, 300);
    // 2033 stands for the bit of value 4, added to the 8 already there: 8 + 4 = 12.
    EXPECT_EQ(page.Config().beepsFlag, 12);
    EXPECT_EQ(page.Config().nmeaBaudRate, 256000u);
    EXPECT_EQ(page.Config().reserved40[19], 0xA5);
}

TEST(SettingsPageTest, DigitEditsRefuseLettersAndTheHiddenControlsStayHidden) {
    COptPage_Settings page;
    // isVisible() is false for every child of a page that is not shown, so without this the
    // visible controls below would fail.
    page.show();
    QLineEdit* speed = Edit(page, 2017);
    speed->clear();
    QTest::keyClicks(speed, QStringLiteral("1a-2"));
    EXPECT_EQ(speed->text(), QStringLiteral("12"));
    // The sampling rates take any text, but only a number goes into the record.
    QLineEdit* sampling = Edit(page, 2019);
    sampling->clear();
    QTest::keyClicks(sampling, QStringLiteral("x5"));
    // False tells the caller that some text was not accepted.
    EXPECT_FALSE(page.Collect());
    EXPECT_EQ(page.Config().samplingRate, 5);

    // Hidden controls still take part in Fill() and Collect(): the first test reads 57600 from
    // 2012.
    for (int id : {2012, 2036, 2037, 2038, 2009}) EXPECT_FALSE(page.Control(id)->isVisible()) << id;
    for (int id : {2017, 3303, 1027, 2039, 2043}) EXPECT_TRUE(page.Control(id)->isVisible()) << id;
}

TEST(SettingsPageTest, ARateNoEntryBeginsWithGoesBackAsItCame) {
    COptPage_Settings page;
    page.Config().nmeaBaudRate = 4800;
    page.Fill();
    // With no entry selected, Collect() must leave the record's rate alone rather than store one
    // from the list.
    EXPECT_EQ(qobject_cast<QComboBox*>(page.Control(3303))->currentIndex(), -1);
    EXPECT_TRUE(page.Collect());
    EXPECT_EQ(page.Config().nmeaBaudRate, 4800u);
}

class SettingsWindowTest : public WindowTest {
protected:
    // Valid only while a window is open. Call it again after a reset and a new Open(), since the
    // page belongs to the window.
    COptPage_Settings& Page() { return *window->Sheet()->SettingsPage(); }
};

TEST_F(SettingsWindowTest, DownloadShowsTheRecordersSettingsAndUploadSendsTheEdit) {
    Open();
    window->Sheet()->SetActivePage(PAGE_SETTINGS);
    EXPECT_FALSE(Enabled(TB_DOWNLOAD));
    EXPECT_FALSE(Enabled(TB_UPLOAD));

    ConnectToSimulator();
    window->Sheet()->SetActivePage(PAGE_SETTINGS);
    EXPECT_TRUE(Enabled(TB_DOWNLOAD));
    EXPECT_TRUE(Enabled(TB_UPLOAD));
    Trigger(TB_DOWNLOAD);
    DeliverData();
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation), QStringLiteral("FR settings received."));
    // A reference to the simulator's own bytes, so the checks after the upload see the new values
    // without fetching them again.
    const auto& recorder = port->Recorder().Config();
    EXPECT_EQ(std::memcmp(&Page().Config(), recorder.data(), recorder.size()), 0);
    EXPECT_EQ(Shown(Page(), 2041), QString::number(recorder[offsetof(VtmConfig, igcDaysCopy)]));

    Edit(Page(), 2041)->setText(QStringLiteral("3"));
    Edit(Page(), 2026)->setText(QStringLiteral("1200"));
    Trigger(TB_UPLOAD);
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation), QStringLiteral("Settings uploaded to FR"));
    EXPECT_EQ(recorder[offsetof(VtmConfig, igcDaysCopy)], 3);
    VtmConfig sent;
    // Copied into a record because 1200 does not fit in the single byte that indexing gives.
    std::memcpy(&sent, recorder.data(), sizeof sent);
    EXPECT_EQ(sent.stopMinimumHeight, 1200);
}

TEST_F(SettingsWindowTest, ThePageSaysWhereItsValuesCameFrom) {
    Open();
    EXPECT_EQ(Page().Source()->text(), QStringLiteral("not downloaded this session"));
    ASSERT_TRUE(Page().SaveSettings());
    // The first window goes before the second opens, so the text below can only come from the
    // file, not from a page still in memory.
    window.reset();
    Open();  // the next start reads the file just written
    EXPECT_EQ(Page().Source()->text(), QStringLiteral("from the saved file"));

    // Set on the new page, since the one before went with its window. The 59 seconds show that the
    // time is cut to 14:02, not rounded up to 14:03.
    Page().SetClock([] { return QTime(14, 2, 59); });
    ConnectToSimulator();
    window->Sheet()->SetActivePage(PAGE_SETTINGS);
    Trigger(TB_DOWNLOAD);
    DeliverData();
    EXPECT_EQ(Page().Source()->text(), QStringLiteral("from the recorder, 14:02"));
}

TEST_F(SettingsWindowTest, UploadedSettingsThatReadBackDifferentAreNamed) {
    // The simulator changes what it stores, so the upload itself succeeds and only reading back
    // can tell.
    OpenOn(std::make_unique<SimPort>(clock, SimFaults{.alterStored = true}));
    ConnectToSimulator();
    window->Sheet()->SetActivePage(PAGE_SETTINGS);
    Trigger(TB_UPLOAD);
    // Brings in the read-back. Without it the status line would still be that of a plain upload,
    // as in the download and upload test above.
    DeliverData();
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation),
              QStringLiteral("Settings uploaded, but reads back different: sampling rate"));
}

TEST_F(SettingsWindowTest, AnEditOutOfItsRangeIsMarkedAndNothingIsUploaded) {
    Open();
    ConnectToSimulator();
    window->Sheet()->SetActivePage(PAGE_SETTINGS);
    const QString before = window->PaneText(StatusTopic::LastOperation);
    const auto& recorder = port->Recorder().Config();
    // A copy, because recorder refers to the live bytes and would follow a change, making the
    // later comparison pass whatever was sent.
    const std::vector<std::uint8_t> sent(recorder.begin(), recorder.end());
    Edit(Page(), 2026)->setText(QStringLiteral("999999"));
    // A good edit beside the bad one: the refusal must hold for the whole record, so this 3 may
    // not reach the page's record either.
    Edit(Page(), 2041)->setText(QStringLiteral("3"));
    Trigger(TB_UPLOAD);

    EXPECT_EQ(dialogs.warnings,
              QStringList{QStringLiteral("Stop altitude must be a whole number from 0 to 65535 m, "
                                         "not \"999999\"")});
    QLineEdit* height = Edit(Page(), 2026);
    EXPECT_FALSE(height->styleSheet().isEmpty());
    // The window's focusWidget() is the child last given the focus, so the check does not need the
    // window to be active on the desktop.
    EXPECT_EQ(window->focusWidget(), height);
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation), before);
    EXPECT_EQ(std::vector<std::uint8_t>(recorder.begin(), recorder.end()), sent);
    EXPECT_EQ(Page().Config().igcDaysCopy, NewVtmConfig().igcDaysCopy);

    // Mended, the value goes and the mark is gone.
    QTest::keyClick(height, Qt::Key_End);
    // Two digits have to go: 99999 is still above 65535, 9999 is within the range. The mark clears
    // while typing, before any new upload.
    QTest::keyClick(height, Qt::Key_Backspace);
    QTest::keyClick(height, Qt::Key_Backspace);
    EXPECT_TRUE(height->styleSheet().isEmpty());
    Trigger(TB_UPLOAD);
    EXPECT_EQ(window->PaneText(StatusTopic::LastOperation), QStringLiteral("Settings uploaded to FR"));
    EXPECT_EQ(Page().Config().stopMinimumHeight, 9999);
}

// A file the user made read-only is left as it is, whoever runs the program.
TEST_F(SettingsWindowTest, ASaveThatCannotWriteSaysWhy) {
    Open();
    // The first save makes the file, so that there is one to set read-only.
    ASSERT_TRUE(Page().SaveSettings());
    const std::filesystem::path file = app->Folders().settings / SETTINGS_FILE_NAME;
    // Replaces all the permission bits, leaving the owner's read bit alone.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    qobject_cast<QLineEdit*>(Page().Control(2041))->setText(QStringLiteral("9"));
    // The system lets root open such a file for writing, so a refusal for every user cannot rest
    // on a failed open alone.
    EXPECT_FALSE(Page().SaveSettings());
    EXPECT_EQ(dialogs.warnings,
              QStringList{QStringLiteral("Error while saving settings file VtmCfg.xml\n"
                                         "Permission denied")});
}

}  // namespace
