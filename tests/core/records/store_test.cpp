/*
 * Checks how waypoints and tasks are saved to the XML store file, loaded again, and rescued when
 * the file cannot be read. A hand-built store is compared with a golden file and read back byte
 * for byte; hand-written XML then covers duplicate names, unknown names and overlong tasks.
 * LoadStore reports 1 for loaded, 0 for unreadable and -1 for missing, and OpenStore builds on
 * that distinction by moving an unreadable file aside while treating a missing one as normal.
 */
#include "core/records/store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "core/common/field_text.h"
#include "support/temp_folder.h"

namespace {

using StoreTest = TempFolderTest;

// The returned reference stays valid when more waypoints are added: the vector may move its
// pointers, but not the waypoints they own.
CUPWaypoint& AddWaypoint(WaypointStore& store, const char* name, float lat, float lon) {
    store.waypoints.push_back(std::make_unique<CUPWaypoint>());
    CUPWaypoint& waypoint = *store.waypoints.back();
    SetFieldText(waypoint.name, name);
    waypoint.latitude = lat;
    waypoint.longitude = lon;
    return waypoint;
}

sObsZone Zone(std::uint32_t style) {
    sObsZone zone{};
    zone.SetStyle(style);
    return zone;
}

// Binary mode writes the text unchanged, so line ends and cut files reach the loader exactly as
// given.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The store that tasks_store.xml holds, with what the writer leaves out besides.
WaypointStore GoldenStore() {
    WaypointStore store;
    CUPWaypoint& alpha = AddWaypoint(store, "Alpha", 52.25f, 20.5f);
    SetFieldText(alpha.code, "ALP");
    SetFieldText(alpha.elevation, "504.0m");
    SetFieldText(alpha.country, "PL");
    // Holds the characters XML must escape, and a Latin-1 byte above ASCII, since the file is
    // written as ISO-8859-1.
    SetFieldText(alpha.description, "Grass & <asphalt> \"M\xFCnchen\"");
    AddWaypoint(store, "", 1.0f, 1.0f);         // no name: left out
    AddWaypoint(store, "Alpha", 10.0f, 10.0f);  // second of its name: left out
    AddWaypoint(store, "Bravo", -45.0f, -7.5f);
    CUPWaypoint& charlie = AddWaypoint(store, "Charlie-twenty-chars", 0.125f, -0.0625f);
    SetFieldText(charlie.code, "C20");
    SetFieldText(charlie.elevation, "1650ft");
    SetFieldText(charlie.country, "DE");
    SetFieldText(charlie.description, "Full-width name");

    auto task = std::make_unique<sDecl>();
    SetFieldText(task->taskName, "Triangle 300");
    // Indexes 1 and 2 are the two waypoints the writer leaves out, so the task uses 0, 3 and 4:
    // Alpha, Bravo, Charlie, then Alpha and Bravo again.
    const CUPWaypoint* order[] = {store.waypoints[0].get(), store.waypoints[3].get(),
                                  store.waypoints[4].get(), store.waypoints[0].get(),
                                  store.waypoints[3].get()};
    // Copies each waypoint into its point. The zones are set afterwards, because this assignment
    // replaces the whole point.
    for (std::size_t i = 0; i < std::size(order); ++i) task->points[i] = TaskPointFrom(*order[i]);
    // The count covers turn points only: five points less takeoff, start, finish and landing leave
    // one.
    task->count = 1;
    sObsZone& start = task->points[1].zone;
    start = Zone(ZONE_SYMMETRICAL);
    start.SetR1(3000);
    start.SetA1(1800);
    start.SetLineOnly(true);
    sObsZone& turn = task->points[2].zone;
    turn = Zone(ZONE_FIXED);
    turn.SetR1(500);
    turn.SetA1(450);
    turn.SetR2(200);
    turn.SetA2(900);
    turn.SetA12(1350);
    task->points[3].zone = Zone(ZONE_TO_NEXT);
    task->points[3].zone.SetMaxAlt(1500);
    store.tasks.push_back(std::move(task));

    // A task with a name but no points must survive saving and loading too.
    store.tasks.push_back(std::make_unique<sDecl>());
    SetFieldText(store.tasks.back()->taskName, "Empty");
    return store;
}

TEST_F(StoreTest, WritesTheGoldenFileAndReadsItBack) {
    const WaypointStore original = GoldenStore();
    const auto file = dir_ / STORE_FILE_NAME;
    ASSERT_TRUE(SaveStore(original, file).ok());
    EXPECT_EQ(ReadWholeFile(file), Golden("tasks_store.xml"));

    WaypointStore loaded;
    ASSERT_EQ(LoadStore(loaded, file), 1);
    // Five waypoints went in; the nameless one and the second Alpha were not written.
    ASSERT_EQ(loaded.waypoints.size(), 3u);
    for (const auto* i : {&original.waypoints[0], &original.waypoints[4]}) {
        const auto& from = **i;
        const auto& back = *FindWaypoint(loaded.waypoints, WaypointName(from));
        // Comparing raw memory also covers the bytes behind the end of each text, so the loader
        // has to leave them as a new record has them.
        EXPECT_EQ(std::memcmp(&from, &back, sizeof from), 0) << WaypointName(from);
    }
    ASSERT_EQ(loaded.tasks.size(), 2u);
    // The task's points are copies of the waypoints with their zones: the whole record matches.
    EXPECT_EQ(std::memcmp(loaded.tasks[0].get(), original.tasks[0].get(), sizeof(sDecl)), 0);
    EXPECT_EQ(loaded.tasks[0]->count, 1);
    EXPECT_EQ(loaded.tasks[0]->points[3].zone.MaxAlt(), 1500u);
    EXPECT_EQ(FieldText(loaded.tasks[1]->taskName), "Empty");
    EXPECT_EQ(loaded.tasks[1]->count, 0);

    // Saving what was loaded must give the same file again, so repeated saves do not drift.
    ASSERT_TRUE(SaveStore(loaded, file).ok());
    EXPECT_EQ(ReadWholeFile(file), Golden("tasks_store.xml"));
}

TEST_F(StoreTest, EmptyStoreWritesEmptySectionsAndLoadsBackEmpty) {
    const auto file = dir_ / STORE_FILE_NAME;
    ASSERT_TRUE(SaveStore(WaypointStore{}, file).ok());
    EXPECT_EQ(ReadWholeFile(file),
              "<?xml version=1.0 encoding=ISO-8859-1 ?>\r\n<Tasks>\r\n<Points/>\r\n<Tasks/>\r\n"
              "</Tasks>\r\n");
    WaypointStore loaded;
    EXPECT_EQ(LoadStore(loaded, file), 1);
    EXPECT_TRUE(loaded.waypoints.empty());
    EXPECT_TRUE(loaded.tasks.empty());
}

TEST_F(StoreTest, TaskPointsResolveToTheFirstWaypointOfTheirName) {
    std::string points;
    std::string task;
    // 18 points are more than a task takes, so the task built from them also tests the limit.
    for (int i = 0; i < 18; ++i) {
        points += "<Point Name='P" + std::to_string(i) + "' Lat='" + std::to_string(i) + "'/>";
        task += "<Point Name='P" + std::to_string(i) + "'/>";
    }
    const auto file = dir_ / STORE_FILE_NAME;
    WriteFile(file,
              "<?xml version=1.0 encoding=ISO-8859-1 ?>\r\n<Tasks><Points>"
              "<Point Name='Twin' Lat='1.5' Lon='2.5' Description='first'/>"
              "<Point Name='Twin' Lat='9' Lon='9' Description='second'/>" +
                  points +
                  "</Points><Tasks>"
                  "<Task Name='Six'><Point Name='Twin'/><Point Name='Unknown'/><Point Name='P1'/>"
                  "<Point Name='P2'/><Point Name='P3'/><Point Name='P4'/>"
                  "<Point Name='Twin'><ObsZone Style='1' R1='400' maxAlt='2000'/></Point>"
                  "</Task><Task Name='Long'>" +
                  task + "</Task></Tasks></Tasks>");
    WaypointStore store;
    ASSERT_EQ(LoadStore(store, file), 1);
    // Both Twins are kept, which makes 2 + 18. Loading does not drop duplicate names; only the
    // lookup from a task prefers the first.
    ASSERT_EQ(store.waypoints.size(), 20u);
    EXPECT_EQ(FieldText(store.waypoints[1]->description), "second");
    ASSERT_EQ(store.tasks.size(), 2u);

    const sDecl& six = *store.tasks[0];
    EXPECT_EQ(six.count, 2);  // six points stored, the unknown name dropped
    EXPECT_EQ(FieldText(six.points[1].name), "P1");
    // With the unknown name dropped, the rest close up: Twin, P1, P2, P3, P4, Twin fill slots 0 to
    // 5. Both Twins take the position of the first waypoint of that name, 1.5 and 2.5, not 9 and
    // 9.
    for (const std::size_t slot : {0u, 5u}) {
        EXPECT_EQ(FieldText(six.points[slot].name), "Twin");
        EXPECT_FLOAT_EQ(six.points[slot].latitude, 1.5f);
        EXPECT_FLOAT_EQ(six.points[slot].longitude, 2.5f);
    }
    // The first Twin has no ObsZone element and keeps a zero zone, while the last one has its own.
    // Zones belong to the task's point, not to the waypoint.
    EXPECT_EQ(six.points[0].zone.Style(), 0u);
    EXPECT_EQ(six.points[5].zone.R1(), 400u);
    EXPECT_EQ(six.points[5].zone.MaxAlt(), 2000u);

    const sDecl& longTask = *store.tasks[1];
    // Only 16 of the 18 points are stored, P0 to P15, and 16 less the four that are not turn
    // points gives 12. Slot 16 stays empty.
    EXPECT_EQ(longTask.count, 12);
    EXPECT_EQ(FieldText(longTask.points[15].name), "P15");
    EXPECT_EQ(FieldText(longTask.points[16].name), "");
}

TEST_F(StoreTest, FailuresAndUnreadableFiles) {
    WaypointStore store;
    AddWaypoint(store, "Kept", 1.0f, 2.0f);
    EXPECT_EQ(LoadStore(store, dir_ / "missing.xml"), -1);
    WriteFile(dir_ / "junk.xml", "this is not XML <<<");
    std::string problem;
    EXPECT_EQ(LoadStore(store, dir_ / "junk.xml", &problem), 0);
    EXPECT_FALSE(problem.empty());
    // A failed load must not touch what the store already holds.
    EXPECT_EQ(store.waypoints.size(), 1u);
    EXPECT_TRUE(store.tasks.empty());

    // Saving does not create missing folders; it fails.
    EXPECT_FALSE(SaveStore(store, dir_ / "no-such-folder" / STORE_FILE_NAME).ok());
}

TEST_F(StoreTest, AStoreFileThatCannotBeLoadedIsMovedAsideAndTheStoreStartsEmpty) {
    WaypointStore good;
    AddWaypoint(good, "Alpha", 1.0f, 2.0f);
    const auto file = dir_ / STORE_FILE_NAME;
    ASSERT_TRUE(SaveStore(good, file).ok());
    const std::string saved = ReadWholeFile(file).value();
    struct Case {
        const char* label;
        std::string text;
    };
    const Case cases[] = {
        {"not XML", "this is not XML <<<"},
        // A cut file would parse up to the cut and lose the rest at the next save.
        {"cut short", saved.substr(0, saved.size() / 2)},
        {"another document", "<?xml version=\"1.0\"?>\n<VtmConfig/>\n"},
        {"empty", ""},
    };
    // 15 Dec 2026 12:00:00 UTC: the stamp is local time, but its form is fixed.
    const std::time_t now = 1797336000;
    for (const Case& c : cases) {
        // Every case uses the same time stamp, so a file kept from the case before would take the
        // name and push this one to "-2".
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        WriteFile(file, c.text);
        WaypointStore store;
        const StoreRescue rescue = OpenStore(store, file, now);
        EXPECT_TRUE(store.waypoints.empty() && store.tasks.empty()) << c.label;
        EXPECT_FALSE(rescue.problem.empty()) << c.label;
        EXPECT_TRUE(rescue.moveError.empty()) << c.label;
        EXPECT_FALSE(std::filesystem::exists(file)) << c.label;
        // The last digit of the day is left out because local time may already be on the 16th;
        // both days begin with "1".
        EXPECT_TRUE(rescue.keptAs.filename().string().starts_with("tasks.xml.unreadable-2026121"))
            << rescue.keptAs;
        EXPECT_EQ(rescue.keptAs.filename().string().size(), std::strlen("tasks.xml.unreadable-") + 15);
        // The rescue moves the contents unchanged, so a user can still recover data from them.
        EXPECT_EQ(ReadWholeFile(rescue.keptAs), c.text) << c.label;
        const std::string message = StoreRescueMessage(file, rescue);
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        EXPECT_NE(message.find(rescue.keptAs.filename().string()), std::string::npos) << message;
        // The message has to fit on one line.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;

        // A second rescue in the same second keeps the first.
        WriteFile(file, "junk");
        const StoreRescue second = OpenStore(store, file, now);
        EXPECT_EQ(second.keptAs.string(), rescue.keptAs.string() + "-2");
        EXPECT_EQ(ReadWholeFile(rescue.keptAs), c.text) << c.label;
    }

    // Behind a link, the file it leads to is moved and the link kept for the next save.
    WaypointStore store;
    std::filesystem::create_directories(dir_ / "elsewhere");
    WriteFile(dir_ / "elsewhere" / "tasks.xml", "junk");
    // The loop's last rescue moved the file away, so the name is free for the link. The target is
    // relative and is resolved from the link's own folder.
    std::filesystem::create_symlink("elsewhere/tasks.xml", file);
    const StoreRescue behindLink = OpenStore(store, file, now);
    EXPECT_EQ(behindLink.keptAs.parent_path(), dir_ / "elsewhere");
    EXPECT_EQ(ReadWholeFile(behindLink.keptAs), "junk");
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    // Saving writes through the link: the text arrives in the target's folder.
    ASSERT_TRUE(SaveStore(good, file).ok());
    EXPECT_EQ(ReadWholeFile(dir_ / "elsewhere" / "tasks.xml"), saved);
    // Removes only the link, not the file it leads to.
    std::filesystem::remove(file);

    // A folder in the file's place cannot be read either.
    std::filesystem::create_directories(file);
    // The folder is moved aside as well, which frees the name for the file written next.
    EXPECT_FALSE(OpenStore(store, file, now).keptAs.empty());

    // A good file or none: loaded, nothing moved, nothing to say.
    WriteFile(file, saved);
    StoreRescue rescue = OpenStore(store, file, now);
    EXPECT_EQ(store.waypoints.size(), 1u);
    EXPECT_TRUE(rescue.problem.empty() && rescue.keptAs.empty());
    EXPECT_EQ(StoreRescueMessage(file, rescue), "");
    std::filesystem::remove(file);
    // A missing file is the normal first start, so it is not reported as a problem.
    EXPECT_TRUE(OpenStore(store, file, now).problem.empty());
}

}  // namespace
