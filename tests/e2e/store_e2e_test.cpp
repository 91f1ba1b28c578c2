// `vtm import-cup` and `vtm waypoints` on a data folder of their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "process.h"

namespace {

// Runs the program's store commands (import-cup, waypoints, tasks) on a private data folder and
// checks messages, exit codes and the files left behind. Each test points XDG_DATA_HOME at a fresh
// temporary folder before the first RunProgram, since the programs find their store through that
// variable, and afterwards deletes the folder and puts the variable back. The store file,
// tasks.xml, carries the state from one run to the next inside a test, so the order of the
// commands matters.
const std::string DATA = std::string(VTM_TEST_DATA_DIR) + "/records/";

TEST(StoreEndToEnd, ImportsIntoTheDataFolderAndListsWithSearch) {
    // The process id keeps test runs going on at the same time out of each other's folders. Ids
    // are reused, so what an earlier run may have left is removed first.
    const auto base =
        std::filesystem::temp_directory_path() / ("vtm_store_e2e_" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    const char* saved = ::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer that getenv returned. After
    // that the pointer serves only to tell whether the variable was set at all.
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", base.c_str(), 1);

    ProcessResult result = RunProgram(VTM_CLI_PROGRAM, {"import-cup", DATA + "ridge_tasks.cup"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("imported 4 waypoints"), std::string::npos) << result.out;
    // Without --tasks the import takes the waypoints and merely announces the tasks.
    EXPECT_NE(result.out.find("holds 3 tasks; add them with --tasks"), std::string::npos);
    result = RunProgram(VTM_CLI_PROGRAM, {"import-cup", DATA + "newer_form.cup", "--tasks"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(base / "Ventamira/VtmConnect/tasks.xml"));
    EXPECT_TRUE(std::filesystem::is_directory(base / "Ventamira/VtmConnect/VTM_CFG/TASKS"));

    // Latin-1 texts and the degree sign reach the terminal as UTF-8; the search is UTF-8 too.
    result = RunProgram(VTM_CLI_PROGRAM, {"waypoints", "\xC3\xBC"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The search text "ü" finds both names that contain it. The literals are split where a hex
    // escape is followed by a hex digit: "\xBC" and "d" written together would be read as one
    // longer escape.
    EXPECT_EQ(result.out,
              "M\xC3\xBCnchen S\xC3\xBC"
              "d          MUS        DE      48\xC2\xB0"
              "04.9999'N "
              "011\xC2\xB0"
              "35.0000'E\n"
              "Z\xC3\xBCrich               ZRH        CH      47\xC2\xB0"
              "27.4999'N "
              "008\xC2\xB0"
              "32.9170'E\n");
    result = RunProgram(VTM_CLI_PROGRAM, {"waypoints"});
    // One line for each waypoint: the first import brought 4, so the second added 2.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 6) << result.out;

    result = RunProgram(VTM_CLI_PROGRAM, {"import-cup", DATA + "missing.cup"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("cannot import"), std::string::npos) << result.err;
    std::filesystem::remove_all(base);
    // A variable that was not set is removed again; setting it to an empty text would not be the
    // same state.
    saved ? ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
}

TEST(StoreEndToEnd, AnUnreadableStoreIsListedAsSuchAndKeptAsideByAnImport) {
    const auto base = std::filesystem::temp_directory_path() /
                      ("vtm_store_e2e_unreadable_" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    const auto data = base / "Ventamira/VtmConnect";
    std::filesystem::create_directories(data);
    // The text breaks off inside an attribute, so it cannot be parsed as XML.
    const std::string junk = "<Tasks><Points><Point Name='Cut";
    // The stream is a temporary: it is closed, and the file complete, at the end of this
    // statement, before the program runs.
    std::ofstream(data / "tasks.xml", std::ios::binary) << junk;
    const char* saved = ::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", base.c_str(), 1);

    // A listing says why and leaves the file alone.
    ProcessResult result = RunProgram(VTM_CLI_PROGRAM, {"waypoints"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("cannot read"), std::string::npos) << result.err;
    EXPECT_TRUE(std::filesystem::exists(data / "tasks.xml"));

    result = RunProgram(VTM_CLI_PROGRAM, {"import-cup", DATA + "ridge_tasks.cup"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Exactly one line: the import succeeds, but it has to say where the old file went.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find("tasks.xml.unreadable-"), std::string::npos) << result.err;
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        // The end of the new name is not known to the test, so the file is found by its beginning.
        if (!entry.path().filename().string().starts_with("tasks.xml.unreadable-")) continue;
        ++kept;
        std::ifstream in(entry.path(), std::ios::binary);
        // The file set aside must hold the damaged bytes unchanged, so that a user can still
        // rescue something from it.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);
    }
    // One copy, neither lost nor duplicated.
    EXPECT_EQ(kept, 1);
    result = RunProgram(VTM_CLI_PROGRAM, {"waypoints"});
    // The new store holds just the 4 waypoints of the import.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 4) << result.out;

    std::filesystem::remove_all(base);
    saved ? ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
}

TEST(StoreEndToEnd, FilesThatAreNoCupOrNoRegularFileLeaveTheStoreAlone) {
    const auto base = std::filesystem::temp_directory_path() /
                      ("vtm_store_e2e_refused_" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    const char* saved = ::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", base.c_str(), 1);
    const auto store = base / "Ventamira/VtmConnect/tasks.xml";
    const auto bytesOf = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    // Lines ended by CR alone, and one waypoint beyond the pole, skipped and counted.
    const auto crOnly = base / "mac.cup";
    // Point A lies at 51°10.5' north and is taken. Point B claims 99 degrees north, beyond the 90
    // that exist, so it is counted as skipped without failing the import.
    std::ofstream(crOnly, std::ios::binary) << "name,code,country,lat,lon\rA,,,5110.500N,"
                                               "00730.000W\rB,,,9999.999N,99999.999E\r";
    ProcessResult result = RunProgram(VTM_CLI_PROGRAM, {"import-cup", crOnly.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("imported 1 waypoints"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("skipped 1 waypoint lines"), std::string::npos) << result.out;
    // The store as the good import left it; each refused file below must leave these bytes as they
    // are.
    const std::string before = bytesOf(store);

    const auto png = base / "picture.cup";
    // The length is given because the text contains NUL bytes. Without it the string would end at
    // the first of them, after 8 bytes, and the file would lack the very bytes it is to be refused
    // for.
    std::ofstream(png, std::ios::binary) << std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    const auto fifo = base / "fifo.cup";
    // Opening a FIFO for reading normally blocks until a writer comes, and none will. A program
    // that opened it that way would hang this test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& [file, reason] :
         {std::pair{png, "NUL bytes"}, std::pair{fifo, "not a regular file"}}) {
        result = RunProgram(VTM_CLI_PROGRAM, {"import-cup", file.string()});
        EXPECT_EQ(result.exitCode, 1) << file;
        EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(bytesOf(store), before);
    }

    // A FIFO in the store's place or as a flight is refused at once, never waited on.
    std::filesystem::remove(store);
    // mkfifo fails on a name that exists, so the store had to be removed first.
    ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
    result = RunProgram(VTM_CLI_PROGRAM, {"waypoints"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << result.err;
    result = RunProgram(VTM_CLI_PROGRAM, {"validate", fifo.string()});
    EXPECT_EQ(result.exitCode, 2);
    // validate reports the failure on standard output, as its verdict on that file, and exits with
    // 2 where the store commands exit with 1.
    EXPECT_EQ(result.out, fifo.string() + " FAILED (cannot be read: not a regular file)\n");

    std::filesystem::remove_all(base);
    saved ? ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
}

// Two writers of the store at once: the second waits for the first and adds to what it wrote.
TEST(StoreEndToEnd, AnImportWaitsForAnotherWriterAndKeepsItsChange) {
    const auto base = std::filesystem::temp_directory_path() /
                      ("vtm_store_e2e_locked_" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    const auto data = base / "Ventamira/VtmConnect";
    // The lock file is created in this folder before any program has run, so the test makes the
    // folder itself.
    std::filesystem::create_directories(data);
    const char* saved = ::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", base.c_str(), 1);

    // The other writer, as the window or another vtm holds it: flock on the lock file beside.
    const int lock = ::open((data / "tasks.xml.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A flock lock belongs to the open file description, which a child process inherits with the
    // descriptor. O_CLOEXEC closes the child's copy when it starts the program; otherwise closing
    // the descriptor here would not free the lock. The import opens the lock file itself and so
    // has to wait.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    BackgroundProgram import(VTM_CLI_PROGRAM, {"import-cup", DATA + "newer_form.cup"});
    // Awaiting the message proves that the import has reached the lock, with no need for a sleep
    // of guessed length.
    const bool waited = import.WaitForError("waiting for another program to finish with");
    EXPECT_TRUE(waited) << import.Finish().err;
    // Had the import not waited, it might have written the store already, and copy_file throws
    // when its target exists.
    if (waited) {
        // The other writer's save lands while the import waits.
        std::filesystem::copy_file(DATA + "tasks_store.xml", data / "tasks.xml");
    }
    ::close(lock);
    // This has to come after the close above: the import cannot end while the test holds the lock,
    // so the two would wait for each other.
    const ProcessResult imported = import.Finish();
    EXPECT_EQ(imported.exitCode, 0) << imported.err;

    const ProcessResult listed = RunProgram(VTM_CLI_PROGRAM, {"waypoints"});
    // An import that had read the store before it got the lock would write its older view over the
    // copied file, and names found only in that file would be missing from the list.
    for (const char* name : {"Alpha", "Charlie-twenty-chars",
                             "M\xC3\xBCnchen S\xC3\xBC"
                             "d"})
        EXPECT_NE(listed.out.find(name), std::string::npos) << name << " in\n" << listed.out;

    std::filesystem::remove_all(base);
    saved ? ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
}

}  // namespace

namespace {

// A data folder of the test's own for as long as it lives.
class OwnDataHome {
public:
    // Sets up the folder's name and the variable but does not create the folder; the first command
    // that saves does that. Tests in one process share the process id, so each needs a name of its
    // own.
    explicit OwnDataHome(const std::string& name)
        : base_(std::filesystem::temp_directory_path() /
                (name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(base_);
        if (const char* saved = ::getenv("XDG_DATA_HOME")) saved_ = saved;
        ::setenv("XDG_DATA_HOME", base_.c_str(), 1);
    }
    // Being a destructor, this also runs when a failed assertion leaves the test early.
    ~OwnDataHome() {
        std::filesystem::remove_all(base_);
        saved_ ? ::setenv("XDG_DATA_HOME", saved_->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    }
    std::filesystem::path Store() const { return base_ / "Ventamira/VtmConnect/tasks.xml"; }
    const std::filesystem::path& Base() const { return base_; }

private:
    std::filesystem::path base_;
    // Empty when the variable was not set, which is kept apart from a variable set to an empty
    // text.
    std::optional<std::string> saved_;
};

// Reads in binary mode so that comparisons are byte for byte. A file that cannot be opened gives
// an empty text.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Follows one task through import, repeated import, export and re-import. Each step builds on the
// store that the step before it left.
TEST(StoreEndToEnd, TasksGoInAndOutAsTskAndCupFilesAndComeBackTheSame) {
    const OwnDataHome home("vtm_tasks_e2e");
    ProcessResult result =
        RunProgram(VTM_CLI_PROGRAM, {"tasks", "import", DATA + "four_zones.tsk"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("added task four_zones\nadded 3 waypoints\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("TP1: FAISector became Sector 10 km / 45\xC2\xB0\n"),
              std::string::npos);
    // The planner's settings change nothing flown: only --verbose lists them.
    EXPECT_EQ(result.out.find("task setting"), std::string::npos) << result.out;
    // The same file again is the same task: it is not added twice.
    result = RunProgram(VTM_CLI_PROGRAM, {"tasks", "import", DATA + "four_zones.tsk", "--verbose"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.find("added task"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("task four_zones is stored already and is not added again\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("task setting start_max_height=1500 is not kept"), std::string::npos)
        << result.out;
    // The same waypoints again: none is added twice.
    result = RunProgram(VTM_CLI_PROGRAM,
                        {"tasks", "import", DATA + "four_zones.tsk", "--name", "Again"});
    // Under another name the same task counts as a new one, while its 3 waypoints are recognised
    // as stored.
    EXPECT_NE(result.out.find("added task Again\nadded 0 waypoints\n"), std::string::npos)
        << result.out;

    const std::filesystem::path tsk = home.Base() / "out.tsk";
    result = RunProgram(VTM_CLI_PROGRAM,
                        {"tasks", "export", "four_zones", "--format", "tsk", tsk.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(FileText(tsk), FileText(DATA + "four_zones_export.tsk"));

    const std::filesystem::path cup = home.Base() / "all.cup";
    result =
        RunProgram(VTM_CLI_PROGRAM, {"tasks", "export", "--all", "--format", "cup", cup.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The two tasks are four_zones and its copy named Again.
    EXPECT_NE(result.out.find("wrote 2 tasks"), std::string::npos) << result.out;
    // The store is remembered and then deleted. If it stayed, the import would find both tasks
    // stored already, and the comparison would prove nothing about the .cup file.
    const std::string store = FileText(home.Store());
    std::filesystem::remove(home.Store());
    result = RunProgram(VTM_CLI_PROGRAM, {"tasks", "import", cup.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Byte equality means that the way through the .cup format lost no name, zone or digit that
    // the store keeps, and changed no order.
    EXPECT_EQ(FileText(home.Store()), store);

    result =
        RunProgram(VTM_CLI_PROGRAM, {"tasks", "export", "--all", "--format", "tsk", tsk.string()});
    // The store now holds two tasks, so --all cannot fit into one .tsk file. This is refused as a
    // wrong command line, with status 2.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("a .tsk file holds one task"), std::string::npos) << result.err;
    result =
        RunProgram(VTM_CLI_PROGRAM, {"tasks", "import", DATA + "ridge_tasks.cup", "--name", "One"});
    // How many tasks a file holds is known only after reading it, so this is a failed import with
    // status 1, refused as a whole and not applied to the first task.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("holds 3 tasks: a name is given to one task only; the store is "
                              "unchanged"),
              std::string::npos)
        << result.err;
}

}  // namespace
