/*
 * Checks the exchange of tasks with .tsk and .cup files in both directions. Reading goes from text
 * through a parser to a TaskImport, which holds tasks, waypoints and notes, and AddToStore then
 * merges it into a WaypointStore. Writing goes from a stored task and the store's waypoints to
 * file text, with notes on what was altered. Many tests run a full circle and compare bytes, so a
 * loss on either way shows. Points in a file have no take-off or landing of their own; the import
 * makes them from the start and the finish.
 */
#include "core/editing/task_exchange.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "core/common/field_text.h"
#include "core/editing/zone_maker.h"
#include "core/records/cup_export.h"
#include "core/records/cup_import.h"
#include "support/temp_folder.h"

namespace {

using ::testing::ElementsAre;

class TaskExchangeTest : public TempFolderTest {
protected:
    static std::filesystem::path Data(const std::string& name) {
        return std::filesystem::path(VTM_TEST_DATA_DIR) / "records" / name;
    }
    // A failed write is reported but does not end the test, because a fatal assertion cannot be
    // used in a function that returns a value.
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = dir_ / name;
        EXPECT_TRUE(WriteFileAtomically(path, text));
        return path;
    }
};

// The store owns the record through a pointer, so the returned reference stays valid while more
// waypoints are added. The code is made of the first four characters of the name, whatever they
// are.
CUPWaypoint& AddWaypoint(WaypointStore& store, const char* name, float lat, float lon,
                         const char* elevation = "") {
    auto w = std::make_unique<CUPWaypoint>();
    SetFieldText(w->name, name);
    SetFieldText(w->code, std::string(name).substr(0, 4));
    SetFieldText(w->country, "DE");
    SetFieldText(w->elevation, elevation);
    SetFieldText(w->description, std::string("near ") + name);
    w->latitude = lat;
    w->longitude = lon;
    store.waypoints.push_back(std::move(w));
    return *store.waypoints.back();
}

// Take-off, start, the turn points and finish, landing, each from the store by name.
sDecl& AddTask(WaypointStore& store, const char* name, const std::vector<const char*>& points) {
    // The named waypoints must be in the store before this is called, since the result of the
    // search is used unchecked. All points are listed, take-off and landing included: seven of
    // them give three turn points.
    auto task = std::make_unique<sDecl>();
    SetFieldText(task->taskName, name);
    for (std::size_t i = 0; i < points.size(); ++i)
        task->points[i] = TaskPointFrom(*FindWaypoint(store.waypoints, points[i]));
    task->count = TurnPointCount(points.size());
    store.tasks.push_back(std::move(task));
    return *store.tasks.back();
}

TEST_F(TaskExchangeTest, FourZoneTaskImportsWithItsChangesAndExportsAsMapped) {
    TaskImport import = ReadTaskFile(Data("four_zones.tsk"), "");
    // A problem leaves nothing worth looking at, so the test stops here rather than reach into an
    // empty list of tasks.
    ASSERT_EQ(import.problem, "");
    // What changes the task is told; the planner's settings are a detail.
    EXPECT_THAT(import.notes,
                ElementsAre("TP1: FAISector became Sector 10 km / 45°",
                            "TP2: name A waypoint name longer than twenty cut to 20 characters"));
    EXPECT_THAT(import.details, ElementsAre("task setting start_max_height=1500 is not kept: a "
                                            "task is its points and their zones"));
    ASSERT_EQ(import.tasks.size(), 1u);
    const sDecl& task = *import.tasks[0];
    EXPECT_EQ(FieldText(task.taskName), "four_zones");
    // The file's start, two turn points and finish become six slots, with the finish in slot 4 and
    // the landing in slot 5.
    EXPECT_EQ(task.count, 2);
    // Take-off and landing are the start and the finish without a zone; Latin-1 names.
    EXPECT_EQ(FieldText(task.points[0].name), "L\xFCsse Flugplatz");
    EXPECT_EQ(task.points[0].zone.Style(), ZONE_NONE);
    EXPECT_EQ(FieldText(task.points[5].name), "L\xFCsse Flugplatz");
    EXPECT_EQ(task.points[5].zone.Style(), ZONE_NONE);
    EXPECT_EQ(task.points[1].zone.A1(), 1800u);
    EXPECT_EQ(task.points[3].zone.R2(), 500u);
    EXPECT_TRUE(task.points[4].zone.LineOnly());
    // Start and finish are the same waypoint, so four points bring only three.
    EXPECT_EQ(import.waypoints.size(), 3u);

    WaypointStore store;
    ASSERT_EQ(AddToStore(store, import), "");
    const TskExport out = TskFromTask(*store.tasks[0], store.waypoints);
    ASSERT_EQ(out.problem, "");
    EXPECT_TRUE(out.notes.empty());
    EXPECT_EQ(TskFileText(out.file), Golden("four_zones_export.tsk"));

    // The written file reads back to the same points and zones.
    const TskReadResult again = ParseTskText(TskFileText(out.file));
    ASSERT_EQ(again.problem, "");
    TaskImport back = TaskImportFromTsk(again.task, "four_zones");
    // The full record is compared, so names, positions, zones and the bytes kept in reserve must
    // all come through the file unchanged.
    EXPECT_EQ(std::memcmp(back.tasks[0].get(), store.tasks[0].get(), sizeof(sDecl)), 0);
}

TEST_F(TaskExchangeTest, CupFileOfTheStoreImportsBackToTheSameStoreBytes) {
    WaypointStore store;
    AddWaypoint(store, "Kr\xE4henberg", 49.0125f, 8.40325f, "504.0m");
    AddWaypoint(store, "Hornisgrinde", 48.60833f, 8.2f, "3789ft");
    // Both coordinates have zero whole degrees, so their sign can only survive in the letters for
    // south and west.
    AddWaypoint(store, "Merzig, Saar", -0.1f, -0.0001f);  // comma, south and west
    // Quotes in every text.
    CUPWaypoint& quoted = AddWaypoint(store, "\"Eck\" Hof", 48.5f, 8.1f, "12\"m");
    // These texts replace the ones made by AddWaypoint, so that name, code, elevation and
    // description all hold quotes, which the file has to escape.
    SetFieldText(quoted.code, "\"E\"");
    SetFieldText(quoted.description, "the \"\" barn, \"red\"");
    const char* turns[12];
    for (int i = 0; i < 12; ++i) {
        // The array of C strings points into these names, and they are used after the loop. Being
        // static, they outlive its body.
        static std::string names[12];
        names[i] = "TP" + std::to_string(i + 1);
        turns[i] = names[i].c_str();
        // The points lie more than a kilometre apart. Points a few metres from each other could be
        // taken for the same waypoint on import.
        AddWaypoint(store, turns[i], 48.0f + 0.0137f * static_cast<float>(i),
                    7.5f + 0.011f * static_cast<float>(i));
    }
    // Seven points with three turn points. The reference stays valid when the second task is
    // added, because the store holds its tasks by pointer.
    sDecl& triangle = AddTask(store, "Triangle",
                              {"Kr\xE4henberg", "Kr\xE4henberg", "Hornisgrinde", "Merzig, Saar",
                               "\"Eck\" Hof", "Kr\xE4henberg", "Kr\xE4henberg"});
    // Each zone set here has another form: a start line, a fixed sector with R2 0, a sector with a
    // disc around the point, and a finish sector towards the previous point. Slot 4 stays without
    // a zone on purpose.
    triangle.points[1].zone = Zone(ZONE_SYMMETRICAL, 1500, 0, 0, 0, true);
    triangle.points[2].zone = Zone(ZONE_FIXED, 5000, 450, 0, 0, false, 900);
    triangle.points[3].zone = Zone(ZONE_SYMMETRICAL, 10000, 450, 500, 1800);
    triangle.points[5].zone = Zone(ZONE_TO_PREVIOUS, 3000, 900);
    // Two points, twelve turn points and two points make 16, the longest task the recorder holds.
    std::vector<const char*> long_task = {"Hornisgrinde", "Hornisgrinde"};
    long_task.insert(long_task.end(), turns, turns + 12);
    long_task.insert(long_task.end(), {"Hornisgrinde", "Hornisgrinde"});
    sDecl& twelve = AddTask(store, "Twelve turn points", long_task);
    // Slots 1 to 14 are start, turn points and finish. Slots 0 and 15 stay without a zone, as the
    // CUP form does not write the take-off's.
    for (std::size_t slot = 1; slot < 15; ++slot)
        twelve.points[slot].zone = Zone(ZONE_SYMMETRICAL, 500, 1800);

    const std::vector<const sDecl*> tasks = {&triangle, &twelve};
    const TaskFileExport exported = ExportTaskFile(false, tasks, store.waypoints);
    // Nothing in these tasks goes beyond what the form can hold, so a note here would mean a loss.
    EXPECT_THAT(exported.notes, ::testing::IsEmpty());
    const std::filesystem::path cup = Write("tasks.cup", exported.text);
    TaskImport import = ReadTaskFile(cup, "");
    ASSERT_EQ(import.problem, "");
    WaypointStore back;
    ASSERT_EQ(AddToStore(back, import), "");
    // Comparing the text of both stores covers each waypoint and task at once, including their
    // order.
    EXPECT_EQ(StoreFileText(back), StoreFileText(store));
}

TEST_F(TaskExchangeTest, CupExportWritesLineBreaksAsSpacesAndOneCountOfDecimals) {
    WaypointStore store;
    // A name from a .tsk's "&#10;"; a longitude that three minute decimals do not hold.
    AddWaypoint(store, "Hof\nSued", 46.606333f, 14.318333f);
    // The words that open the task section, as a name.
    AddWaypoint(store, "-----Related Tasks--", 46.5f, 14.0f);
    const sDecl& task =
        AddTask(store, "Broken",
                {"Hof\nSued", "Hof\nSued", "-----Related Tasks--", "-----Related Tasks--"});
    const TaskFileExport exported = ExportTaskFile(false, {&task}, store.waypoints);
    EXPECT_THAT(exported.notes,
                ElementsAre("waypoint Hof Sued: line breaks are written as spaces",
                            "waypoint -----Related tasks--: \"Related Tasks\" is written as "
                            "\"Related tasks\""));
    // The code is the first four characters of the name, "Hof" and the line break, which is why it
    // ends in a space here. The longitude is 14 degrees and 19.09996 minutes, written with three
    // digits for the degrees.
    EXPECT_NE(exported.text.find("\"Hof Sued\",\"Hof \",\"DE\",4636.38008N,01419.09996E,"),
              std::string::npos)
        << exported.text;
    // Positions that would fit in fewer decimals are still written with five, so the file has one
    // form throughout.
    EXPECT_NE(exported.text.find(",4630.00000N,01400.00000E,"), std::string::npos);

    TaskImport import = ReadTaskFile(Write("broken.cup", exported.text), "");
    ASSERT_EQ(import.problem, "");
    WaypointStore back;
    ASSERT_EQ(AddToStore(back, import), "");
    ASSERT_EQ(back.tasks.size(), 1u);
    EXPECT_EQ(FieldText(back.tasks[0]->points[0].name), "Hof Sued");
    // Equality is exact: five decimals of a minute lead back to the same float.
    EXPECT_EQ(back.tasks[0]->points[0].longitude, 14.318333f);
    // The small "t" keeps the name from being taken for the line that opens the task section, and
    // it remains in the name after reading.
    EXPECT_EQ(FieldText(back.tasks[0]->points[2].name), "-----Related tasks--");
    EXPECT_EQ(back.tasks[0]->count, task.count);
}

TEST_F(TaskExchangeTest, CupExportNamesWhatTheFormLoses) {
    WaypointStore store;
    AddWaypoint(store, "Home", 50.0f, 8.0f);
    AddWaypoint(store, "Turn", 50.1f, 8.1f);
    // The name has exactly 30 characters, one more than is read back.
    sDecl& task =
        AddTask(store, "A task name of thirty letters!", {"Home", "Home", "Turn", "Home", "Home"});
    // Each of the settings from here on causes one loss: a zone on the take-off, an angle of 45.5
    // degrees and a maximum altitude. The zones are set after AddTask, which copies points from
    // waypoints.
    task.points[0].zone = Zone(ZONE_SYMMETRICAL, 500, 1800);
    task.points[2].zone = Zone(ZONE_SYMMETRICAL, 500, 455);
    task.points[2].zone.SetMaxAlt(1200);
    EXPECT_THAT(CupExportLosses(task),
                ElementsAre("the task name is cut to 29 characters when read back",
                            "Home: the take-off's zone is not written",
                            "Turn: angles are written in whole degrees",
                            "Turn: the maximum altitude 1200 m is not written"));
}

TEST_F(TaskExchangeTest, FileWaypointsAreMatchedByNameOrNearPositionElseAdded) {
    WaypointStore store;
    AddWaypoint(store, "Home", 50.0f, 8.0f);
    AddWaypoint(store, "Tower", 50.2f, 8.2f);
    // Home is off by 0.00005 degrees of latitude, under 6 m, and matches by its name. Church has a
    // name the store does not know but lies 4 m from Tower, and Bridge matches nothing, so it
    // alone is added.
    const std::string base =
        "<Task type=\"RT\">"
        "<Point type=\"Start\"><Waypoint name=\"Home\"><Location latitude=\"50.00005\" "
        "longitude=\"8\"/></Waypoint></Point>"
        "<Point type=\"Turn\"><Waypoint name=\"Church\"><Location latitude=\"50.2\" "
        "longitude=\"8.20005\"/></Waypoint></Point>"
        "<Point type=\"Turn\"><Waypoint name=\"Bridge\"><Location latitude=\"50.3\" "
        "longitude=\"8.3\"/></Waypoint></Point>"
        "<Point type=\"Finish\"><Waypoint name=\"Home\"><Location latitude=\"50\" "
        "longitude=\"8\"/></Waypoint></Point></Task>";
    TaskImport import = TaskImportFromTsk(ParseTskText(base).task, "Matched");
    ASSERT_EQ(AddToStore(store, import), "");
    ASSERT_FALSE(import.notes.empty());
    EXPECT_EQ(import.notes.back(), "Church is the store's Tower, 4 m away");
    ASSERT_EQ(store.waypoints.size(), 3u);
    EXPECT_EQ(FieldText(store.waypoints[2]->name), "Bridge");
    // The stored task takes over the name of the matched waypoint, so that the task and the store
    // speak of the same point.
    EXPECT_EQ(FieldText(store.tasks[0]->points[2].name), "Tower");

    // The same name far away would make the store's task fly to the store's waypoint.
    std::string far = base;
    // The first "50.3" in the text is Bridge's latitude; Home's begins with "50.0". One degree of
    // latitude is the 111195 m of the message.
    far.replace(far.find("50.3"), 4, "51.3");
    TaskImport moved = TaskImportFromTsk(ParseTskText(far).task, "Moved");
    const std::string before = StoreFileText(store);
    EXPECT_EQ(AddToStore(store, moved),
              "the store's waypoint Bridge lies 111195 m from the file's; rename one of them");
    // The refusal comes before anything is added, so neither waypoints nor tasks of the rejected
    // import may be left in the store.
    EXPECT_EQ(StoreFileText(store), before);
}

TEST_F(TaskExchangeTest, PointsOfOneNameElsewhereKeepTheirPlaceUnderANameOfTheirOwn) {
    const auto point = [](const char* type, const char* name, const char* lat, const char* lon,
                          const char* comment = "") {
        return std::string("<Point type=\"") + type + "\"><Waypoint name=\"" + name +
               "\" comment=\"" + comment + "\"><Location latitude=\"" + lat + "\" longitude=\"" +
               lon + "\"/></Waypoint></Point>";
    };
    // Cut to 20 characters, all four names become "Segelfluggelaende Ho". The two turn points lie
    // elsewhere and need names of their own, which are shortened further to make room for "~2" and
    // "~3".
    const std::string text = "<Task type=\"RT\">" +
                             point("Start", "Segelfluggelaende Hof Nord", "47", "8", "Start line") +
                             point("Turn", "Segelfluggelaende Hof Sued", "46.3", "8.2") +
                             point("Turn", "Segelfluggelaende Hof West", "46.5", "7.5") +
                             point("Finish", "Segelfluggelaende Hof Nord", "47", "8.00005") +
                             "</Task>";
    const TskReadResult file = ParseTskText(text);
    ASSERT_EQ(file.problem, "");
    TaskImport import = TaskImportFromTsk(file.task, "Hof");
    ASSERT_EQ(import.problem, "");
    const sDecl& task = *import.tasks[0];
    EXPECT_EQ(FieldText(task.points[2].name), "Segelfluggelaende~2");
    EXPECT_EQ(task.points[2].latitude, 46.3f);
    EXPECT_EQ(FieldText(task.points[3].name), "Segelfluggelaende~3");
    EXPECT_EQ(task.points[3].longitude, 7.5f);
    // The finish 4 m from the start is the start's waypoint.
    EXPECT_EQ(FieldText(task.points[4].name), "Segelfluggelaende Ho");
    // The finish takes the position of the start, 8.0, instead of its own 8.00005, so both are one
    // waypoint.
    EXPECT_EQ(task.points[4].longitude, 8.0f);
    // Other notes, such as those on cut names, may come along; only these three are required.
    EXPECT_THAT(
        import.notes,
        ::testing::IsSupersetOf(
            {"TP1: Segelfluggelaende Hof Sued is named Segelfluggelaende~2: Segelfluggelaende Ho "
             "is the name of a point 79320 m away",
             "TP2: Segelfluggelaende Hof West is named Segelfluggelaende~3: Segelfluggelaende Ho "
             "is the name of a point 67396 m away",
             "Finish: Segelfluggelaende Hof Nord keeps the id \"\" and comment \"Start line\" it "
             "has earlier in the task"}));

    // In the store the points keep their places and names; the same task again is not added.
    WaypointStore store;
    ASSERT_EQ(AddToStore(store, import), "");
    EXPECT_THAT(import.added, ElementsAre("Hof"));
    ASSERT_EQ(store.waypoints.size(), 3u);
    EXPECT_EQ(FieldText(store.waypoints[1]->name), "Segelfluggelaende~2");
    // A second import of the same file must arrive at the same "~2" and "~3" names, or the task
    // would not be recognised as stored.
    TaskImport again = TaskImportFromTsk(file.task, "Hof");
    ASSERT_EQ(AddToStore(store, again), "");
    EXPECT_THAT(again.added, ::testing::IsEmpty());
    // A task that is already there is no failure: AddToStore reports no problem and tells of it in
    // a note.
    EXPECT_EQ(again.notes.back(), "task Hof is stored already and is not added again");
    EXPECT_EQ(store.tasks.size(), 1u);
}

TEST_F(TaskExchangeTest, TskExportWritesThePlannersDigitsAndEachWaypointsOwnComment) {
    WaypointStore store;
    // The description is what a .tsk file carries as comment. It replaces the text that
    // AddWaypoint made up from the name.
    CUPWaypoint& home = AddWaypoint(store, "Home", 46.606333f, 14.318333f);
    SetFieldText(home.description, "Start line");
    // Another waypoint of that name, as a CUP import may bring.
    CUPWaypoint& away = AddWaypoint(store, "Home", 46.7f, 14.4f);
    SetFieldText(away.description, "Finish line");
    AddWaypoint(store, "Turn", 46.5f, 14.0f);
    sDecl& task = AddTask(store, "Out", {"Home", "Home", "Turn", "Home", "Home"});
    // AddTask searches by name and finds the first "Home" for all four places, so finish and
    // landing are set to the other one by hand.
    task.points[3] = TaskPointFrom(away);
    task.points[4] = TaskPointFrom(away);
    const TskExport out = TskFromTask(task, store.waypoints);
    ASSERT_EQ(out.problem, "");
    const std::string text = TskFileText(out.file);
    EXPECT_NE(text.find("latitude=\"46.606333\" longitude=\"14.318333\""), std::string::npos)
        << text;
    EXPECT_NE(text.find("latitude=\"46.700000\" longitude=\"14.400000\""), std::string::npos);
    // Five slots give three points, because take-off and landing are not written.
    ASSERT_EQ(out.file.points.size(), 3u);
    EXPECT_EQ(out.file.points[0].comment, "Start line");
    // With two waypoints of one name, the name alone would give the finish the first one's
    // comment. The position has to decide.
    EXPECT_EQ(out.file.points[2].comment, "Finish line");
}

TEST_F(TaskExchangeTest, TskNumbersAreDecimalNumbersOrThePointIsRefused) {
    // Puts the given location and zone into the start, while the finish is valid throughout. A
    // reported problem therefore belongs to point 1.
    const auto file = [](const std::string& location, const std::string& zone) {
        return "<Task><Point type=\"Start\"><Waypoint name=\"A\" altitude=\"10\"><Location " +
               location + "/></Waypoint>" + zone +
               "</Point><Point type=\"Finish\"><Waypoint name=\"B\"><Location latitude=\"1\" "
               "longitude=\"1\"/></Waypoint></Point></Task>";
    };
    const std::string here = "latitude=\"47.5\" longitude=\"8\"";
    const struct {
        std::string text;
        const char* problem;
    } cases[] = {
        {file("latitude=\"47,5\" longitude=\"8\"", ""),
         "point 1: latitude \"47,5\" is no decimal number"},
        {file("latitude=\"0x2f\" longitude=\"8\"", ""),
         "point 1: latitude \"0x2f\" is no decimal number"},
        {file("latitude=\"47:30:00\" longitude=\"8\"", ""),
         "point 1: latitude \"47:30:00\" is no decimal number"},
        {file("latitude=\"47\" longitude=\"8e0\"", ""),
         "point 1: longitude \"8e0\" is no decimal number"},
        {file(here,
              "<ObservationZone type=\"Sector\" radius=\"1000\" start_radial=\"-1e308\" "
              "end_radial=\"1e308\"/>"),
         "point 1: start_radial \"-1e308\" is no decimal number"},
        {file(here,
              "<ObservationZone type=\"Sector\" radius=\"1000\" start_radial=\"-400\" "
              "end_radial=\"90\"/>"),
         "point 1: start_radial -400 is not within -360 to 360"},
        {file(here, "<ObservationZone type=\"Cylinder\" radius=\"NaN\"/>"),
         "point 1: radius \"NaN\" is no decimal number"},
        {file(here, "<ObservationZone type=\"Cylinder\"/>"),
         "point 1: its Cylinder zone has no radius"},
        {file(here, "<ObservationZone type=\"Line\" length=\"-5\"/>"),
         "point 1: length -5 is not within 0 to 1000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseTskText(c.text).problem, c.problem) << c.text;
    // These forms are still accepted: blanks around the number, a plus sign, no digit before the
    // point and none after it.
    const TskReadResult good =
        ParseTskText(file(" latitude=\" +47.50 \" longitude=\"-.5\"",
                          "<ObservationZone type=\"Cylinder\" radius=\"500.\"/>"));
    ASSERT_EQ(good.problem, "");
    EXPECT_EQ(good.task.points[0].latitude, 47.5);
    EXPECT_EQ(good.task.points[0].longitude, -0.5);
    EXPECT_EQ(good.task.points[0].zone->Value("radius"), 500.0);
}

TEST_F(TaskExchangeTest, Utf16TskFilesAreRead) {
    // Every letter is below U+0100, so its code is its Latin-1 byte.
    const std::string latin1 =
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><Task type=\"RT\">"
        "<Point type=\"Start\"><Waypoint name=\"L\xFCsse\"><Location "
        "latitude=\"52.14\" longitude=\"12.66\"/></Waypoint></Point></Task>";
    for (const bool little : {true, false}) {
        // The byte order mark in front tells which byte of each pair comes first: FF FE for the
        // low byte, FE FF for the high one.
        std::string text = little ? "\xFF\xFE" : "\xFE\xFF";
        // The braces make a string of exactly two characters. A literal with a zero in it would
        // end at the zero.
        for (const char c : latin1) text += little ? std::string{c, '\0'} : std::string{'\0', c};
        const TskReadResult read = ParseTskText(text);
        ASSERT_EQ(read.problem, "") << little;
        // A single point is enough for the parser; whether the points make up a task is decided
        // later, by the import.
        ASSERT_EQ(read.task.points.size(), 1u);
        EXPECT_EQ(read.task.points[0].name, "L\xFCsse");
        EXPECT_EQ(read.task.points[0].latitude, 52.14);
    }
}

TEST_F(TaskExchangeTest, HostileOrIncompleteFilesAreRefusedWithTheirReason) {
    // The file is far above the limit of 64 points, and the message names the limit, not the size
    // of the file.
    std::string many = "<Task type=\"RT\">";
    for (int i = 0; i < 100000; ++i)
        many +=
            "<Point type=\"Turn\"><Waypoint name=\"P\"><Location latitude=\"1\" "
            "longitude=\"1\"/></Waypoint></Point>";
    many += "</Task>";
    // Fifteen points pass the limit of 64 but are start, finish and 13 turn points, so this file
    // fails at the recorder's limit of 12 instead.
    std::string fifteen = "<Task>";
    for (int i = 0; i < 15; ++i)
        fifteen +=
            "<Point><Waypoint name=\"P\"><Location latitude=\"1\" "
            "longitude=\"1\"/></Waypoint></Point>";
    fifteen += "</Task>";
    const struct {
        std::string text;
        const char* problem;
    } cases[] = {
        {many, "it holds more than 64 points"},
        {"<Task><Point><Waypoint name=\"A\"><Location latitude=\"1\"/></Waypoint></Point></Task>",
         "point 1 has no location within 90/180 degrees"},
        {"<Task><Point><Waypoint><Location latitude=\"1\" longitude=\"1\"/></Waypoint></Point>"
         "</Task>",
         "point 1 has no waypoint name"},
        {"<Tasks/>", "it has no Task element"},
        {"<Task><Point>", "it is no XML (Start-end tags mismatch at byte 12)"},
        {fifteen, "the task has 13 turn points; the recorder holds 12"},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file, so it must be read before the next one is written.
        const std::filesystem::path path = Write("bad.tsk", c.text);
        EXPECT_EQ(ReadTaskFile(path, "").problem, c.problem);
    }
    // An entity of the document type is never expanded.
    const TskReadResult bomb = ParseTskText(Golden("four_zones.tsk"));
    EXPECT_EQ(bomb.problem, "");
    // For a file that cannot be opened, the problem is the system's own error text.
    EXPECT_EQ(ReadTaskFile(dir_ / "none.tsk", "").problem, "No such file or directory");
    EXPECT_EQ(ReadTaskFile(Write("t.txt", ""), "").problem, "it is neither a .tsk nor a .cup file");
}

}  // namespace
