#include "editing/task_exchange.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "common/field_text.h"
#include "core/editing/zone_maker.h"
#include "core/records/temp_folder.h"
#include "records/cup_export.h"
#include "records/cup_import.h"

namespace {

using ::testing::ElementsAre;

class TaskExchangeTest : public TempFolderTest {
protected:
    static std::filesystem::path Data(const std::string& name) {
        return std::filesystem::path(VTM_TEST_DATA_DIR) / "records" / name;
    }
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = dir_ / name;
        EXPECT_TRUE(WriteFileAtomically(path, text));
        return path;
    }
};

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
    ASSERT_EQ(import.problem, "");
    EXPECT_THAT(import.notes,
                ElementsAre("task setting start_max_height=1500 dropped: the store keeps only "
                            "the points",
                            "TP1: FAISector became Sector 10 km / 45°",
                            "TP2: name A waypoint name longer than twenty cut to 20 characters"));
    ASSERT_EQ(import.tasks.size(), 1u);
    const sDecl& task = *import.tasks[0];
    EXPECT_EQ(FieldText(task.taskName), "four_zones");
    EXPECT_EQ(task.count, 2);
    // Take-off and landing are the start and the finish without a zone; Latin-1 names.
    EXPECT_EQ(FieldText(task.points[0].name), "L\xFCsse Flugplatz");
    EXPECT_EQ(task.points[0].zone.Style(), ZONE_NONE);
    EXPECT_EQ(FieldText(task.points[5].name), "L\xFCsse Flugplatz");
    EXPECT_EQ(task.points[5].zone.Style(), ZONE_NONE);
    EXPECT_EQ(task.points[1].zone.A1(), 1800u);
    EXPECT_EQ(task.points[3].zone.R2(), 500u);
    EXPECT_TRUE(task.points[4].zone.LineOnly());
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
    EXPECT_EQ(std::memcmp(back.tasks[0].get(), store.tasks[0].get(), sizeof(sDecl)), 0);
}

TEST_F(TaskExchangeTest, CupFileOfTheStoreImportsBackToTheSameStoreBytes) {
    WaypointStore store;
    AddWaypoint(store, "Kr\xE4henberg", 49.0125f, 8.40325f, "504.0m");
    AddWaypoint(store, "Hornisgrinde", 48.60833f, 8.2f, "3789ft");
    AddWaypoint(store, "Merzig, Saar", -0.1f, -0.0001f);  // comma, south and west
    const char* turns[12];
    for (int i = 0; i < 12; ++i) {
        static std::string names[12];
        names[i] = "TP" + std::to_string(i + 1);
        turns[i] = names[i].c_str();
        AddWaypoint(store, turns[i], 48.0f + 0.0137f * static_cast<float>(i),
                    7.5f + 0.011f * static_cast<float>(i));
    }
    sDecl& triangle = AddTask(store, "Triangle",
                              {"Kr\xE4henberg", "Kr\xE4henberg", "Hornisgrinde", "Merzig, Saar",
                               "Kr\xE4henberg", "Kr\xE4henberg"});
    triangle.points[1].zone = Zone(ZONE_SYMMETRICAL, 1500, 0, 0, 0, true);
    triangle.points[2].zone = Zone(ZONE_FIXED, 5000, 450, 0, 0, false, 900);
    triangle.points[3].zone = Zone(ZONE_SYMMETRICAL, 10000, 450, 500, 1800);
    triangle.points[4].zone = Zone(ZONE_TO_PREVIOUS, 3000, 900);
    std::vector<const char*> long_task = {"Hornisgrinde", "Hornisgrinde"};
    long_task.insert(long_task.end(), turns, turns + 12);
    long_task.insert(long_task.end(), {"Hornisgrinde", "Hornisgrinde"});
    sDecl& twelve = AddTask(store, "Twelve turn points", long_task);
    for (std::size_t slot = 1; slot < 15; ++slot)
        twelve.points[slot].zone = Zone(ZONE_SYMMETRICAL, 500, 1800);

    const std::vector<const sDecl*> tasks = {&triangle, &twelve};
    for (const sDecl* task : tasks) EXPECT_TRUE(CupExportLosses(*task).empty());
    const std::filesystem::path cup =
        Write("tasks.cup", CupFileText(WaypointsOfTasks(store.waypoints, tasks), tasks));
    TaskImport import = ReadTaskFile(cup, "");
    ASSERT_EQ(import.problem, "");
    WaypointStore back;
    ASSERT_EQ(AddToStore(back, import), "");
    EXPECT_EQ(StoreFileText(back), StoreFileText(store));
}

TEST_F(TaskExchangeTest, CupExportNamesWhatTheFormLoses) {
    WaypointStore store;
    AddWaypoint(store, "Home", 50.0f, 8.0f);
    AddWaypoint(store, "Turn", 50.1f, 8.1f);
    sDecl& task =
        AddTask(store, "A task name of thirty letters!", {"Home", "Home", "Turn", "Home", "Home"});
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
    EXPECT_EQ(FieldText(store.tasks[0]->points[2].name), "Tower");

    // The same name far away would make the store's task fly to the store's waypoint.
    std::string far = base;
    far.replace(far.find("50.3"), 4, "51.3");
    TaskImport moved = TaskImportFromTsk(ParseTskText(far).task, "Moved");
    const std::string before = StoreFileText(store);
    EXPECT_EQ(AddToStore(store, moved),
              "the store's waypoint Bridge lies 111195 m from the file's; rename one of them");
    EXPECT_EQ(StoreFileText(store), before);
}

TEST_F(TaskExchangeTest, HostileOrIncompleteFilesAreRefusedWithTheirReason) {
    std::string many = "<Task type=\"RT\">";
    for (int i = 0; i < 100000; ++i)
        many +=
            "<Point type=\"Turn\"><Waypoint name=\"P\"><Location latitude=\"1\" "
            "longitude=\"1\"/></Waypoint></Point>";
    many += "</Task>";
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
        const std::filesystem::path path = Write("bad.tsk", c.text);
        EXPECT_EQ(ReadTaskFile(path, "").problem, c.problem);
    }
    // An entity of the document type is never expanded.
    const TskReadResult bomb = ParseTskText(Golden("four_zones.tsk"));
    EXPECT_EQ(bomb.problem, "");
    EXPECT_EQ(ReadTaskFile(dir_ / "none.tsk", "").problem, "No such file or directory");
    EXPECT_EQ(ReadTaskFile(Write("t.txt", ""), "").problem, "it is neither a .tsk nor a .cup file");
}

}  // namespace
