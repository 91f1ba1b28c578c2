/*
 * Imports sample files and texts built in the tests, then checks the waypoint store, the task list
 * and the optional report. Waypoints go straight into the store, while tasks come back in a
 * separate list that the caller may move into the store. Task points are matched to waypoints by
 * name, and zone lines then attach to the points of the task above them. The return value is the
 * number of waypoints added, or -1 for a refused file, whose reason is in the report. The distance
 * parser is also tested by itself.
 */
#include "core/records/cup_import.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "core/common/field_text.h"
#include "core/records/xml_document.h"
#include "support/temp_folder.h"

namespace {

// Gives a test an empty store and task list beside its temporary folder. Imports append to both,
// so loops over successful imports make local ones to keep one case's results out of the next.
class CupImportTest : public TempFolderTest {
protected:
    static std::filesystem::path Data(const char* name) {
        return std::filesystem::path(VTM_TEST_DATA_DIR) / "records" / name;
    }
    // Binary mode keeps CR and LF bytes as given, which the line-end test relies on. The temporary
    // stream closes at the end of its statement, so the file is complete before the path is
    // returned. A second call overwrites the first file, so a text must be imported before the
    // next is written.
    std::filesystem::path Write(const std::string& text) {
        const auto path = dir_ / "import.cup";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    WaypointStore store_;
    TaskList tasks_;
};

TEST_F(CupImportTest, ClassicFileWithQuotedCommasAndATaskSection) {
    ASSERT_EQ(ImportCupFile(Data("ridge_tasks.cup"), store_, tasks_), 4);
    ASSERT_EQ(store_.waypoints.size(), 4u);
    const CUPWaypoint& lesko = *store_.waypoints[0];
    EXPECT_EQ(FieldText(lesko.name), "Lesko");
    EXPECT_EQ(FieldText(lesko.code), "LES");
    EXPECT_EQ(FieldText(lesko.country), "PL");
    EXPECT_EQ(FieldText(lesko.elevation), "420.0m");
    EXPECT_EQ(FieldText(lesko.description), "Grass strip, east of town");
    EXPECT_FLOAT_EQ(lesko.latitude, 49.0f + 28.2f / 60.0f);
    EXPECT_FLOAT_EQ(lesko.longitude, 22.0f + 24.583f / 60.0f);
    EXPECT_EQ(FieldText(store_.waypoints[1]->description), "Ridge site, \"top\" launch");
    // The empty line before the task section is no waypoint.
    EXPECT_EQ(FieldText(store_.waypoints[3]->name), "Kalnica Glider Field");

    // "Short" has too few commas; its zone line makes no task of its own.
    ASSERT_EQ(tasks_.size(), 3u);
    const sDecl& ridge = *tasks_[0];
    EXPECT_EQ(FieldText(ridge.taskName), "Ridge 100");
    // The count is the number of used slots less four: five points give 1 here, and the 16 kept in
    // TaskLineLimits give 12.
    EXPECT_EQ(ridge.count, 1);
    const char* ridgePoints[] = {"Lesko", "Bezmiechowa", "Ustrzyki", "Bezmiechowa", "Lesko"};
    for (std::size_t i = 0; i < std::size(ridgePoints); ++i)
        EXPECT_EQ(FieldText(ridge.points[i].name), ridgePoints[i]);
    // A task point carries the position of the waypoint its name was matched to, not just the
    // name.
    EXPECT_FLOAT_EQ(ridge.points[2].latitude, store_.waypoints[2]->latitude);

    struct ZoneCase {
        std::size_t slot;
        std::uint32_t style, r1, a1, r2, a2, a12;
        bool line;
    };
    // Zone line n belongs to slot n + 1, so slot 0 stays without a zone and ObsZone=3 refers to
    // slot 4. Radii are stored in whole metres; the 1852 in slot 3 is one nautical mile.
    const ZoneCase zones[] = {
        {0, 0, 0, 0, 0, 0, 0, false},
        // The file's styles count from 0, the recorder's from 1.
        {1, 3, 3000, 1800, 0, 0, 0, true},
        {2, 2, 500, 450, 0, 0, 900, false},  // A12 is tried before A1
        {3, 4, 1852, 1800, 0, 0, 0, false},
        {4, 0, 0, 0, 0, 0, 0, false},  // "ObsZone=3" alone sets nothing
    };
    for (const ZoneCase& z : zones) {
        const sObsZone& zone = ridge.points[z.slot].zone;
        EXPECT_EQ(zone.Style(), z.style) << z.slot;
        EXPECT_EQ(zone.R1(), z.r1) << z.slot;
        EXPECT_EQ(zone.A1(), z.a1) << z.slot;
        EXPECT_EQ(zone.R2(), z.r2) << z.slot;
        EXPECT_EQ(zone.A2(), z.a2) << z.slot;
        EXPECT_EQ(zone.A12(), z.a12) << z.slot;
        EXPECT_EQ(zone.LineOnly(), z.line) << z.slot;
    }

    // Unnamed tasks are numbered; a point named in full finds its waypoint of cut name; an
    // unknown point is dropped and the rest move up.
    EXPECT_EQ(FieldText(tasks_[1]->taskName), "Task 000");
    // Four used slots less four leave 0, so a count of 0 does not mean an empty task.
    EXPECT_EQ(tasks_[1]->count, 0);
    EXPECT_EQ(FieldText(tasks_[1]->points[2].name), "Kalnica Glider Field");
    EXPECT_EQ(FieldText(tasks_[2]->taskName), "Task 001");
    EXPECT_EQ(tasks_[2]->count, 3);
    EXPECT_EQ(FieldText(tasks_[2]->points[1].name), "Ustrzyki");
    EXPECT_EQ(tasks_[2]->points[1].zone.Style(), 0u);
}

TEST_F(CupImportTest, NewerUtf8FormTakesFieldsByHeaderName) {
    ASSERT_EQ(ImportCupFile(Data("newer_form.cup"), store_, tasks_), 2);
    const CUPWaypoint& munich = *store_.waypoints[0];
    // The literal is split because a hex escape takes as many hex digits as follow: the "d" of the
    // name would otherwise become part of \xFC. The store holds Latin-1, so the letter is one byte
    // here, though the file is UTF-8.
    EXPECT_EQ(FieldText(munich.name),
              "M\xFCnchen S\xFC"
              "d");
    EXPECT_EQ(FieldText(munich.description), "Field, long \"grass\" - 800 m");
    EXPECT_EQ(FieldText(munich.elevation), "520m");
    EXPECT_FLOAT_EQ(munich.latitude, 48.0f + 5.0f / 60.0f);
    EXPECT_FLOAT_EQ(munich.longitude, 11.0f + 35.0f / 60.0f);
    EXPECT_EQ(FieldText(store_.waypoints[1]->name), "Z\xFCrich");
    EXPECT_EQ(FieldText(store_.waypoints[1]->description), "Airport EUR zone");
    EXPECT_TRUE(tasks_.empty());
}

TEST_F(CupImportTest, ColumnsAndCommaLimits) {
    // The description is the eleventh field, after ten commas; the commas behind it bring the line
    // to the total in the variable's name.
    const std::string twelveCommas = "A,c,,5110.500N,00730.000W,1m,,,,,d,,\r\n";
    const std::string thirteenCommas = "B,c,,5110.500N,00730.000W,1m,,,,,d,,,\r\n";
    // Twelve and eleven commas outside the quotes, one inside.
    const std::string quoted12 = "\"C\",c,,5110.500N,00730.000W,1m,,,,,\"d, e\",,\r\n";
    const std::string quoted11 = "\"C\",c,,5110.500N,00730.000W,1m,,,,,\"d, e\",\r\n";
    struct Case {
        const char* label;
        std::string text;
        int count;
        const char* firstName;
        const char* firstDescription;
    };
    // The limit is 12 commas, or the number of header columns if that is larger. In the 14-column
    // case F has 15 commas and stands first, so finding E at index 0 also shows which line was
    // dropped. A header without known column names, such as "head", leaves the fields at their
    // fixed positions.
    const Case cases[] = {
        {"no header naming the columns: fixed positions, 12 commas",
         "Title,Code,Country,Latitude,Longitude,Elevation,Style,Direction,Length,Frequency,"
         "Description\r\n" +
             twelveCommas + thirteenCommas + quoted12,
         2, "A", "d"},
        {"named header of 11 columns keeps the limit of 12",
         "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n" + twelveCommas +
             thirteenCommas + quoted11,
         2, "A", "d"},
        {"named header of 14 columns: 14 commas pass, 15 do not",
         "name,code,country,lat,lon,elev,style,rwdir,rwlen,rwwidth,freq,desc,userdata,pics\n"
         "F,c,,5110.500N,00730.000W,1m,,,,,,,,,,\nE,c,,5110.500N,00730.000W,1m,,,,,,,,,\n",
         1, "E", ""},
        {"another order, blanks and capitals",
         " Lat , LON,Name,Desc\n5110.500N,00730.000W,\"Far, away\",far\n", 1, "Far, away", "far"},
        {"Latin-1 bytes are kept", "head\nM\xFCnchen,,,5110.500N,00730.000W,,,,,,\xB0 sign\n", 1,
         "M\xFCnchen", "\xB0 sign"},
        {"a header-less file loses its first waypoint",
         "One,,,5110.500N,00730.000W\nTwo,,,5110.500N,00730.000W\nThree,,,5110.500N,00730.000W", 2,
         "Two", ""},
    };
    for (const Case& c : cases) {
        WaypointStore store;
        TaskList tasks;
        EXPECT_EQ(ImportCupFile(Write(c.text), store, tasks), c.count) << c.label;
        // Stops the test before waypoints[0] is read from an empty store.
        ASSERT_FALSE(store.waypoints.empty()) << c.label;
        EXPECT_EQ(FieldText(store.waypoints[0]->name), c.firstName) << c.label;
        EXPECT_EQ(FieldText(store.waypoints[0]->description), c.firstDescription) << c.label;
        EXPECT_TRUE(tasks.empty()) << c.label;
    }

    // The table compares names and descriptions but no positions. This repeats the reordered
    // header to show that latitude and longitude follow their column names too: 00730.000W is -(7
    // + 30 / 60) = -7.5.
    WaypointStore store;
    TaskList tasks;
    ImportCupFile(Write(" Lat , LON,Name,Desc\n5110.500N,00730.000W,\"Far, away\",far\n"), store,
                  tasks);
    EXPECT_EQ(FieldText(store.waypoints[0]->name), "Far, away");
    EXPECT_FLOAT_EQ(store.waypoints[0]->latitude, 51.175f);
    EXPECT_FLOAT_EQ(store.waypoints[0]->longitude, -7.5f);
}

// A field is protected when a quote opens it and a later single quote, directly before a comma or
// the line end, closes it. The four quotes of the fourth case are thus an opening one, a doubled
// one that stands for a quote in the text, and a closing one.
TEST_F(CupImportTest, QuotesProtectOnlyTheFieldsTheyOpenAndClose) {
    struct Case {
        const char* line;
        const char* name;
        const char* code;
        float latitude;
        float longitude;
        const char* description;
    };
    const Case cases[] = {
        // Stray quotes inside fields are dropped; they protect nothing.
        {"Hangar 5\",HG5,DE,5110.500N,00730.000E,504.0m,1,,,,Door 5\" wide", "Hangar 5", "HG5",
         51.175f, 7.5f, "Door 5 wide"},
        {"\"Far, away\",FA,,5110.500N,00730.000W,1m,,,,,\"d, e\"", "Far, away", "FA", 51.175f,
         -7.5f, "d, e"},
        // Doubled quotes inside a protected field are one quote of the text, its comma kept.
        {"\"Say \"\"hi\"\" now, ok\",S,,5110.500N,00730.000E,,,,,,x", "Say \"hi\" now, ok", "S",
         51.175f, 7.5f, "x"},
        {"\"\"\"\",Q,,5110.500N,00730.000E,,,,,,\"a\"\",\"\"b\"", "\"", "Q", 51.175f, 7.5f,
         "a\",\"b"},
        // An opening quote that is never closed protects nothing.
        {"\"Open,OP,,5110.500N,00730.000E,,,,,,y\"z", "Open", "OP", 51.175f, 7.5f, "yz"},
        // A quote closed before other text than a comma does not close the field.
        {"\"Mid\"dle\",MD,,5110.500N,00730.000E,,,,,,", "Middle", "MD", 51.175f, 7.5f, ""},
    };
    for (const Case& c : cases) {
        WaypointStore store;
        TaskList tasks;
        // These header words do not select columns by name, so the description is found at its
        // fixed eleventh place although the header has just four columns.
        const std::string text = std::string("Title,Code,Country,Latitude\n") + c.line + "\n";
        ASSERT_EQ(ImportCupFile(Write(text), store, tasks), 1) << c.line;
        const CUPWaypoint& waypoint = *store.waypoints[0];
        EXPECT_EQ(FieldText(waypoint.name), c.name) << c.line;
        EXPECT_EQ(FieldText(waypoint.code), c.code) << c.line;
        EXPECT_FLOAT_EQ(waypoint.latitude, c.latitude) << c.line;
        EXPECT_FLOAT_EQ(waypoint.longitude, c.longitude) << c.line;
        EXPECT_EQ(FieldText(waypoint.description), c.description) << c.line;
    }
}

TEST_F(CupImportTest, TaskLineLimits) {
    std::string text = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\n";
    std::string points;
    // Makes 18 waypoints and a task line naming them in order, two more than the 16 points a task
    // keeps.
    for (int i = 0; i < 18; ++i) {
        text += "P" + std::to_string(i) + ",,,5110.500N,00730.000W,,,,,,\n";
        points += ",P" + std::to_string(i);
    }
    text +=
        "-----Related Tasks-----\n"
        "\"A task name of thirty-five letters\"" +
        points +
        "\n"
        "ObsZone=15,Style=1,R1=1km\n"
        "ObsZone=16,Style=1,R1=1km\n"
        "ObsZone=-1,Style=1\n"
        "Bars|P0|P1|P2|P3\n"
        "Mixed,P0|P1,P2,P3\n";
    ASSERT_EQ(ImportCupFile(Write(text), store_, tasks_), 18);
    ASSERT_EQ(tasks_.size(), 2u);
    const sDecl& full = *tasks_[0];
    // The name is cut to its first 29 characters.
    EXPECT_EQ(FieldText(full.taskName), "A task name of thirty-five le");
    // 16 kept points less four; P16 and P17 are dropped without making the line invalid.
    EXPECT_EQ(full.count, 12);
    EXPECT_EQ(FieldText(full.points[15].name), "P15");
    EXPECT_EQ(FieldText(full.points[16].name), "");
    // Index 15 reaches the spare slot 16; 16 and -1 are out of range.
    EXPECT_EQ(full.points[16].zone.R1(), 1000u);
    // Slot 0 is included because the n + 1 rule would send ObsZone=-1 there if the index were not
    // checked first.
    for (std::size_t slot = 0; slot < 16; ++slot) EXPECT_EQ(full.points[slot].zone.Style(), 0u);
    // Bars separate like commas but are not counted: "Bars" has no comma and is skipped.
    EXPECT_EQ(FieldText(tasks_[1]->taskName), "Mixed");
    // The bar between P0 and P1 splits them into two points, so P1 takes slot 1 and the later
    // names follow on.
    EXPECT_EQ(FieldText(tasks_[1]->points[1].name), "P1");
    EXPECT_EQ(FieldText(tasks_[1]->points[3].name), "P3");
}

TEST_F(CupImportTest, ImportingTwiceDoublesTheListButTheStoreFileNamesEachOnce) {
    const auto file = Data("ridge_tasks.cup");
    ASSERT_EQ(ImportCupFile(file, store_, tasks_), 4);
    ASSERT_EQ(ImportCupFile(file, store_, tasks_), 4);
    // The import does not compare waypoints with those already stored; duplicates fall away when
    // the store is saved.
    EXPECT_EQ(store_.waypoints.size(), 8u);
    // The second import's tasks resolve to the first import's waypoints.
    EXPECT_EQ(tasks_.size(), 6u);

    ASSERT_TRUE(SaveStore(store_, dir_ / STORE_FILE_NAME).ok());
    XmlDocument doc;
    doc.LoadDocument(ReadWholeFile(dir_ / STORE_FILE_NAME).value());
    // The order matters: each search works at the level entered before it, and && stops at the
    // first step that fails. After the last GoInto the loop below counts the Point elements, each
    // search moving on from the previous hit.
    ASSERT_TRUE(doc.FindElement("Tasks") && doc.GoInto() && doc.FindElement("Points"));
    ASSERT_TRUE(doc.GoInto());
    int written = 0;
    while (doc.FindElement("Point")) ++written;
    EXPECT_EQ(written, 4);
}

TEST_F(CupImportTest, TasksStoredAlreadyAreNotHandedBackAgain) {
    const auto file = Data("ridge_tasks.cup");
    ASSERT_EQ(ImportCupFile(file, store_, tasks_), 4);
    ASSERT_EQ(tasks_.size(), 3u);
    // One stored task has another point since: that one is new again.
    for (auto& task : tasks_) store_.tasks.push_back(std::move(task));
    // Moving the tasks out leaves null pointers in the list. Since an import appends, they would
    // be counted with the new tasks if they stayed.
    tasks_.clear();
    // The name stays the same, so this task comes back only because the comparison with stored
    // tasks takes in the positions of points.
    store_.tasks[1]->points[1].latitude += 0.5f;

    CupImportReport report;
    // Still 4: stored tasks are held back, but the waypoints are added again.
    ASSERT_EQ(ImportCupFile(file, store_, tasks_, &report), 4);
    ASSERT_EQ(tasks_.size(), 1u);
    EXPECT_EQ(FieldText(tasks_[0]->taskName), FieldText(store_.tasks[1]->taskName));
    EXPECT_EQ(report.storedTasks, 2u);
    EXPECT_EQ(
        CupImportNotes(report),
        std::vector<std::string>{"2 tasks of the file are stored already and are not added again"});
}

TEST_F(CupImportTest, NamesOutsideLatin1TakeTheNearestLettersAndAreCounted) {
    CupImportReport report;
    // Literals are split after \xBB and \x99 because the next letter, "a" or "c", is itself a hex
    // digit and would extend the escape.
    ASSERT_EQ(ImportCupFile(Write("name,code,country,lat,lon,elev,style\n"
                                  "\"\xC5\xBB"
                                  "ar\",ZAR,PL,4941.000N,01912.000E,750m,1\n"
                                  "\"\xC5\x81\xC4\x99"
                                  "czna\",LEC,PL,5118.000N,02257.000E,180m,1\n"
                                  "\"Z\xC3\xBCrich\",ZRH,CH,4727.500N,00832.917E,432m,5\n"
                                  "-----Related Tasks-----\n"
                                  "\"\xC5\xBB"
                                  "ar out\",\"\xC5\xBB"
                                  "ar\",\"\xC5\xBB"
                                  "ar\","
                                  "\"\xC5\x81\xC4\x99"
                                  "czna\",\"\xC5\xBB"
                                  "ar\",\"\xC5\xBB"
                                  "ar\"\n"),
                            store_, tasks_, &report),
              3);
    EXPECT_EQ(FieldText(store_.waypoints[0]->name), "Zar");
    EXPECT_EQ(FieldText(store_.waypoints[1]->name), "Leczna");
    EXPECT_EQ(FieldText(store_.waypoints[2]->name), "Z\xFCrich");  // Latin-1 already
    ASSERT_EQ(tasks_.size(), 1u);
    EXPECT_EQ(FieldText(tasks_[0]->taskName), "Zar out");
    EXPECT_EQ(UsedSlotCount(*tasks_[0]), 5u);  // its points found under their new names
    // Two waypoint names and the task name were changed. The five point names in the task line are
    // not counted again, nor is the third waypoint, whose letters all fit in Latin-1.
    EXPECT_EQ(report.changedNames, 3u);
    EXPECT_EQ(CupImportNotes(report),
              std::vector<std::string>{"3 names hold letters outside Latin-1 and were written "
                                       "with the nearest ones (\xC5\xBB as Z)"});
}

TEST_F(CupImportTest, FilesWithoutAReadableWaypointAreRefusedAndChangeNothing) {
    // The explicit length is needed because the text holds NUL bytes; built from the literal
    // alone, the string would end at the first.
    const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\nA,,,5110.500N,00730.000W\n", 35);
    struct Case {
        const char* label;
        std::string text;
        const char* problem;
    };
    const Case cases[] = {
        {"empty", "", "it holds no readable waypoint line"},
        {"a header only", "name,code,country,lat,lon\r\n", "it holds no readable waypoint line"},
        {"no line with a name and a position", "head\nOne,,,\n,,,5110.500N,00730.000W\n\n",
         "it holds no readable waypoint line"},
        {"NUL bytes", png, "it holds NUL bytes: it is no CUP text"},
    };
    // One waypoint is there beforehand, so the final size of 1 shows that refused files neither
    // add to the store nor clear it.
    store_.waypoints.push_back(std::make_unique<CUPWaypoint>());
    for (const Case& c : cases) {
        CupImportReport report;
        EXPECT_EQ(ImportCupFile(Write(c.text), store_, tasks_, &report), -1) << c.label;
        EXPECT_EQ(report.problem, c.problem) << c.label;
    }
    CupImportReport report;
    EXPECT_EQ(ImportCupFile(dir_ / "missing.cup", store_, tasks_, &report), -1);
    EXPECT_EQ(report.problem, "No such file or directory");
    // Opening a FIFO for reading normally blocks until a writer appears, and here none does. The
    // importer has to find out the file type without waiting, or this test would hang.
    ASSERT_EQ(::mkfifo((dir_ / "fifo.cup").c_str(), 0600), 0);
    EXPECT_EQ(ImportCupFile(dir_ / "fifo.cup", store_, tasks_, &report), -1);
    EXPECT_EQ(report.problem, "not a regular file");
    EXPECT_EQ(store_.waypoints.size(), 1u);
    EXPECT_TRUE(tasks_.empty());
}

TEST_F(CupImportTest, LinesEndInCrLfOrCrLf) {
    for (const std::string end : {"\r", "\n", "\r\n"}) {
        WaypointStore store;
        TaskList tasks;
        // The section line is recognised without its dashes. The last line is a zone line, so the
        // check on its style shows that lines were split correctly right to the end.
        const std::string text = "name,code,country,lat,lon" + end + "A,,,5110.500N,00730.000W" +
                                 end + "B,,,5110.500N,00730.000W" + end + "Related Tasks" + end +
                                 "T,A,B,B,A" + end + "ObsZone=1,Style=1,R1=1km" + end;
        ASSERT_EQ(ImportCupFile(Write(text), store, tasks), 2);
        EXPECT_EQ(FieldText(store.waypoints[1]->name), "B");
        ASSERT_EQ(tasks.size(), 1u);
        // ObsZone=1 reaches slot 2, and the file's style 1 is stored as 2.
        EXPECT_EQ(tasks[0]->points[2].zone.Style(), 2u);
    }
}

TEST_F(CupImportTest, ImpossibleAndOverLongLinesAreSkippedAndCounted) {
    // With CUP_LINE_LIMIT characters before its line end, the line already counts as over-long.
    const std::string over(CUP_LINE_LIMIT, 'x');
    const std::string text =
        "name,code,country,lat,lon\n"
        "Good,,,5110.500N,00730.000W\n"
        "North,,,9999.999N,00730.000W\n"
        "East,,,5110.500N,99999.999E\n"
        "Late,,,5160.000N,00730.000W\n"
        ",,,5110.500N,00730.000W\n"
        "Nowhere,,,,\n" +
        over + "\nAlso,,,5110.500S,18000.000W\n";
    CupImportReport report;
    ASSERT_EQ(ImportCupFile(Write(text), store_, tasks_, &report), 2);
    EXPECT_EQ(FieldText(store_.waypoints[1]->name), "Also");
    // Exactly 180 degrees is still accepted; west makes it negative.
    EXPECT_FLOAT_EQ(store_.waypoints[1]->longitude, -180.0f);
    // North, East and Late have minutes of 60 or more, one line has no name, and Nowhere has no
    // position. The over-long line is counted separately.
    EXPECT_EQ(report.impossibleWaypoints, 5u);
    EXPECT_EQ(report.overLongLines, 1u);
    // One note for each of the two counts that are not zero.
    EXPECT_EQ(CupImportNotes(report).size(), 2u);
}

TEST_F(CupImportTest, InlinePointsFillTheTaskAndZonesStayWithTheirPoints) {
    // The task starts as A, A, Ridge, Far, A in slots 0 to 4. Zone and Point lines use the same
    // index, so ObsZone=1 and Point=1 both mean Ridge in slot 2, ObsZone=2 means Far and ObsZone=3
    // the last A. Unknown points may be dropped only after these lines are read: removing Far at
    // once would shift the last A to slot 3 and give it the 9 km zone.
    const std::string text =
        "name,code,country,lat,lon,elev,style\n"
        "A,,,5110.500N,00730.000W,500m,1\n"
        "-----Related Tasks-----\n"
        "Inline,A,A,Ridge,Far,A\n"
        "ObsZone=1,Style=1,R1=2km\n"
        "ObsZone=2,Style=1,R1=9km\n"
        "ObsZone=3,Style=1,R1=3km\n"
        "Point=1,\"Ridge, north\",RDG,,5120.000N,00740.000W,800m,1\n"
        "Point=7,Beyond,,,5120.000N,00740.000W\n";
    ASSERT_EQ(ImportCupFile(Write(text), store_, tasks_), 1);
    const sDecl& task = *tasks_[0];
    EXPECT_EQ(FieldText(task.points[2].name), "Ridge, north");
    // Ridge is not among the waypoints, so this position can come only from the Point line, whose
    // fields after the index are in the usual waypoint order.
    EXPECT_NEAR(task.points[2].latitude, 51 + 20 / 60.0, 1e-5);
    EXPECT_EQ(task.points[2].zone.R1(), 2000u);
    // "Far" is never found: its zone goes with it, and the finish keeps its own.
    EXPECT_EQ(FieldText(task.points[3].name), "A");
    EXPECT_EQ(task.points[3].zone.R1(), 3000u);
    EXPECT_EQ(FieldText(task.points[4].name), "");
    EXPECT_EQ(task.points[4].zone.R1(), 0u);
    // Four slots remain used: Far was dropped, and Point=7 lies past the end of the task and adds
    // nothing.
    EXPECT_EQ(task.count, TurnPointCount(4));
    // An inline point is the task's own: the store gains no waypoint.
    EXPECT_EQ(store_.waypoints.size(), 1u);
}

TEST_F(CupImportTest, ZoneRadiiInEveryUnitReachTheZone) {
    const std::string text =
        "head\nA,,,5110.500N,00730.000W\nRelated Tasks\nT,A,A,A,A\n"
        "ObsZone=0,Style=1,R1=2.5ml,A1=45,R2=1500ft,A2=180\n";
    ASSERT_EQ(ImportCupFile(Write(text), store_, tasks_), 1);
    const sObsZone& zone = tasks_[0]->points[1].zone;
    // 2.5 statute miles of 1609.344 m are 4023.36 m, rounded to 4023.
    EXPECT_EQ(zone.R1(), 4023u);
    // 1500 ft of 0.3048 m are 457.2 m, rounded to 457.
    EXPECT_EQ(zone.R2(), 457u);
}

TEST_F(CupImportTest, ZoneStylesOfTheFileCountFromZero) {
    struct Case {
        const char* style;
        std::uint32_t recorderStyle;
        bool known;
    };
    // Styles 0 to 4 are known and stored one higher. For -1 that sum would be 0, the same as no
    // zone, so the radius and the report's counter are needed to show that it was refused.
    const Case cases[] = {{"0", 1, true}, {"1", 2, true},  {"2", 3, true},  {"3", 4, true},
                          {"4", 5, true}, {"5", 0, false}, {"7", 0, false}, {"-1", 0, false}};
    for (const Case& c : cases) {
        WaypointStore store;
        TaskList tasks;
        CupImportReport report;
        const std::string text = std::string("head\nA,,,5110.500N,00730.000W\n") +
                                 "Related Tasks\nT,A,A,A,A\nObsZone=0,Style=" + c.style +
                                 ",R1=1km\n";
        ASSERT_EQ(ImportCupFile(Write(text), store, tasks, &report), 1) << c.style;
        const sObsZone& zone = tasks[0]->points[1].zone;
        EXPECT_EQ(zone.Style(), c.recorderStyle) << c.style;
        // An unknown style leaves no zone at all.
        EXPECT_EQ(zone.R1(), c.known ? 1000u : 0u) << c.style;
        EXPECT_EQ(report.unknownZoneStyles, c.known ? 0u : 1u) << c.style;
    }
}

TEST(CupDistance, UnitsAndLeadingNumbers) {
    struct Case {
        const char* text;
        int metres;
    };
    // Results are rounded to the nearest metre: 0.5ml is 804.67 and gives 805. A number without a
    // unit is in metres, and case does not matter in units. Reading stops at the first character
    // that can't continue a plain decimal number, so 1e3m gives 1. Text without a leading number
    // and negative distances give 0, and values too large for an int are held at 2147483647.
    const Case cases[] = {
        {"500m", 500},    {"3km", 3000},   {"2nm", 3704},   {"1.5km", 1500}, {"750", 750},
        {"5m", 5},        {"km", 0},       {"", 0},         {" 12km", 12000}, {"x1km", 0},
        {"3ml", 4828},    {"0.5ml", 805},  {"800ft", 244},  {"1000FT", 305}, {"2.5NM", 4630},
        {"-5km", 0},      {"1e3m", 1},     {"99999999999km", 2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseCupDistance(c.text), c.metres) << c.text;
}

}  // namespace
