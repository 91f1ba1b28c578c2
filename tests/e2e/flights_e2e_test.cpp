// `vtm flights`, `vtm download` and `vtm validate` against `vtm-recorder-sim`: the flights the
// simulator seals, faults on the line, and names that point outside the download folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "process.h"
#include "support/folder_contents.h"

namespace fs = std::filesystem;

namespace {

// The program ends with this code when the flights asked for are in the folder and valid, and also
// when `--new` finds nothing left to fetch.
constexpr int EXIT_ALL_VALID = 0;
constexpr int EXIT_NOT_DOWNLOADED = 2;
// File data carried by one data frame. The check of the partial file's size subtracts exactly this
// much for one lost frame, which holds as long as the lost frame is a full piece and not the
// file's shorter last one.
constexpr std::size_t FILE_PIECE = 1024;
// Frames the simulator sends before the data of the first file: CONNECTED, the device
// information, the list's start, entries and end, the ACK of GET_FILE and the file's start.
constexpr int FRAMES_BEFORE_FILE_DATA = 7;

// One object stands for one folder on disk, and its destructor removes the folder with everything
// in it. Pass it by reference, since a copy would remove the same path a second time, while the
// other object still uses it.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vtm_flights_e2e_XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Counts a line when its newline has come: "a\n\nb\n" gives "a", "" and "b", while the tail of
// "a\nb" is dropped. Empty text gives no lines, which lets the tests tell no output from a blank
// line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The result lines of a download, without the "Downloading" lines.
std::vector<std::string> Results(const ProcessResult& result) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(result.out))
        if (!line.starts_with("Downloading ")) lines.push_back(line);
    return lines;
}

ProcessResult Vtm(std::vector<std::string> args) {
    return RunProgram(VTM_CLI_PROGRAM, args);
}

// The selection goes last on the command line: flight Ids, `--all` or `--new`.
ProcessResult Download(const SimulatorProcess& sim, const fs::path& dir,
                       std::vector<std::string> which) {
    std::vector<std::string> args = {"download", "--port", sim.Path(), "--dir", dir.string()};
    args.insert(args.end(), which.begin(), which.end());
    return Vtm(args);
}

// The flights of the simulator as `vtm flights` lists them: Id and file name of each row.
std::vector<std::pair<std::string, std::string>> ListedFlights(const SimulatorProcess& sim) {
    const ProcessResult result = Vtm({"flights", "--port", sim.Path()});
    // A failed listing is recorded here, but the rows read so far are still returned, so callers
    // check the number of rows themselves.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::pair<std::string, std::string>> rows;
    const std::vector<std::string> lines = Lines(result.out);
    // Row 0 is the header. Empty output has no row 0 either, and the loop then does not run.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // The widths in the sscanf format are one less than these sizes, which leaves room for the
        // closing zero. Enlarge both together.
        char id[16], name[128];
        if (std::sscanf(lines[i].c_str(), "%15s %127s", id, name) == 2) rows.emplace_back(id, name);
    }
    return rows;
}

TEST(FlightsEndToEnd, DownloadsThreeSealedFlightsThatAllValidate) {
    SimulatorProcess sim({});
    ASSERT_FALSE(sim.Path().empty());
    // Newest first, as the window lists them; the file names begin with the flight's date.
    const auto listed = ListedFlights(sim);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].first, "3");
    EXPECT_EQ(listed[2].first, "1");
    EXPECT_GT(listed[0].second, listed[1].second);
    EXPECT_GT(listed[1].second, listed[2].second);

    // A download goes in the recorder's order, oldest first.
    TempFolder folder;
    const ProcessResult result = Download(sim, folder.Path(), {"--all"});
    EXPECT_EQ(result.exitCode, EXIT_ALL_VALID) << result.out << result.err;
    std::vector<std::string> expected, names, paths;
    // The parentheses matter: they build a vector from the range of the reverse iterators, where
    // braces would make a list of the two iterators. Ids 3, 2, 1 of the listing become 1, 2, 3.
    for (const auto& [id, name] : std::vector(listed.rbegin(), listed.rend())) {
        const std::string path = (folder.Path() / name).string();
        expected.push_back(path + " validated");
        names.push_back(name);
        paths.push_back(path);
    }
    // Comparing whole vectors checks the order too, and that no other result line was printed.
    EXPECT_EQ(Results(result), expected);
    EXPECT_EQ(FolderNames(folder.Path()), names);

    std::vector<std::string> validateArgs = {"validate"};
    // `validate` gets the paths in download order and prints the same "validated" lines, so
    // `expected` serves for both commands.
    validateArgs.insert(validateArgs.end(), paths.begin(), paths.end());
    const ProcessResult validated = Vtm(validateArgs);
    EXPECT_EQ(validated.exitCode, EXIT_ALL_VALID) << validated.out;
    EXPECT_EQ(Lines(validated.out), expected);

    // Nothing is new now.
    const ProcessResult again = Download(sim, folder.Path(), {"--new"});
    EXPECT_EQ(again.exitCode, EXIT_ALL_VALID);
    // All lines are counted here, not just the results: three lines that all end in "already
    // downloaded" leave no room for a "Downloading" line, so nothing was transferred.
    EXPECT_EQ(Lines(again.out).size(), 3u);
    for (const std::string& line : Lines(again.out))
        EXPECT_TRUE(line.ends_with(" already downloaded")) << line;
}

TEST(FlightsEndToEnd, FlightsOptionServesThatManyGeneratedFlights) {
    // With 0 flights the listing must still succeed, as ListedFlights checks the exit code. With
    // 12 the Ids reach two digits, and the order must stay numeric: "12" first, then "11", down to
    // "1".
    for (const int count : {0, 12}) {
        SimulatorProcess sim({"--flights", std::to_string(count)});
        ASSERT_FALSE(sim.Path().empty());
        const auto listed = ListedFlights(sim);
        ASSERT_EQ(listed.size(), static_cast<std::size_t>(count));
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(listed[i].first, std::to_string(count - i));
            names.push_back(listed[i].second);
        }
        // std::unique finds equal neighbours only, hence the sort. It returns the end when there
        // was no duplicate name.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--flights", "65536"},
          std::vector<std::string>{"--flights", "2", "--igc-dir", "/tmp"}}) {
        // The simulator is expected to refuse these arguments and exit, so it is run to its end
        // here. SimulatorProcess would not give the exit code or the error text.
        const ProcessResult result = RunProgram(VTM_SIM_PROGRAM, args);
        EXPECT_EQ(result.exitCode, 2) << args[1];
        EXPECT_NE(result.err.find("--flights"), std::string::npos) << result.err;
    }
}

TEST(FlightsEndToEnd, DefaultFolderIsTheIgcFolderOfTheDataFolder) {
    TempFolder dataHome;
    // Programs started from here inherit this process's environment, so the variable has to be set
    // before Vtm is called. No ASSERT stands between this line and the unsetenv, so a failed check
    // cannot leave the variable set for later tests.
    ASSERT_EQ(::setenv("XDG_DATA_HOME", dataHome.Path().c_str(), 1), 0);
    SimulatorProcess sim({});
    const ProcessResult result = Vtm({"download", "--port", sim.Path(), "1"});
    const ProcessResult unknown = Vtm({"download", "--port", sim.Path(), "4"});
    ::unsetenv("XDG_DATA_HOME");

    EXPECT_EQ(result.exitCode, EXIT_ALL_VALID) << result.out << result.err;
    const fs::path igc = dataHome.Path() / "Ventamira" / "VtmConnect" / "IGC";
    // One file from the first run, and the request for the unknown Id 4 added none.
    EXPECT_EQ(FolderNames(igc).size(), 1u);
    EXPECT_EQ(unknown.exitCode, EXIT_NOT_DOWNLOADED);
    EXPECT_EQ(unknown.err, "vtm download: the recorder has no flight with Id 4\n");
}

// The frame number counts from the start of the connection: 7 frames before the data and 20 more
// make frame 27. This relies on the three default flights fitting in one frame of list entries. As
// the fault comes once, the repeated request gets the whole file and the command ends as if
// nothing had happened.
TEST(FlightsEndToEnd, AFileThatCameShortIsAskedForAgain) {
    // The 20th data frame of flight 1 reaches the program with a spoilt CRC, once.
    SimulatorProcess sim({"--crc-error-at", std::to_string(FRAMES_BEFORE_FILE_DATA + 20)});
    ASSERT_FALSE(sim.Path().empty());
    TempFolder folder;
    const ProcessResult result = Download(sim, folder.Path(), {"1"});
    EXPECT_EQ(result.exitCode, EXIT_ALL_VALID) << result.out << result.err;
    const std::vector<std::string> names = FolderNames(folder.Path());
    // An ASSERT, because names[0] is read next.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(Results(result),
              std::vector<std::string>{(folder.Path() / names[0]).string() + " validated"});
}

TEST(FlightsEndToEnd, AFileThatStaysShortIsKeptOnlyAsPartial) {
    // Every answer loses its 20th data frame (its start is frame 1).
    SimulatorProcess sim({"--crc-error-each-answer", "21"});
    ASSERT_FALSE(sim.Path().empty());
    TempFolder folder;
    const ProcessResult result = Download(sim, folder.Path(), {"1"});
    EXPECT_EQ(result.exitCode, EXIT_NOT_DOWNLOADED) << result.out << result.err;

    // A second simulator without faults supplies the name and the full size of the same flight.
    // The comparison rests on both simulators generating the same flight 1.
    SimulatorProcess clean({});
    TempFolder whole;
    ASSERT_EQ(Download(clean, whole.Path(), {"1"}).exitCode, EXIT_ALL_VALID);
    const std::vector<std::string> names = FolderNames(whole.Path());
    ASSERT_EQ(names.size(), 1u);
    const std::size_t size = fs::file_size(whole.Path() / names[0]);
    // The suffix is added to the whole name, so the short file does not carry the name of a
    // finished download.
    const fs::path partial = folder.Path() / (names[0] + ".partial");
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{partial.filename().string()});
    // With a file of 30000 bytes, for example, 28976 would be kept.
    EXPECT_EQ(fs::file_size(partial), size - FILE_PIECE);  // exactly the spoilt piece is missing
    EXPECT_EQ(Results(result),
              std::vector<std::string>{
                  names[0] + " transfer incomplete: " + std::to_string(size - FILE_PIECE) + " of " +
                  std::to_string(size) + " bytes, kept as " + partial.string()});
}

TEST(FlightsEndToEnd, AListThatCameShortIsAskedForAgainOrReported) {
    // `rows` counts flights without the header, and `err` is the whole error output, empty when
    // the repeated request brought the full list.
    struct Case {
        std::vector<std::string> simArgs;
        int exitCode;
        std::size_t rows;
        std::string err;
    };
    // The list's fourth frame overall is its first frame of entries, and so is the second frame
    // of each answer.
    const Case cases[] = {
        {{"--flights", "40", "--crc-error-at", "4"}, 0, 40, ""},
        {{"--flights", "40", "--crc-error-each-answer", "2"},
         EXIT_NOT_DOWNLOADED,
         36,
         "vtm flights: list incomplete: 36 of 40 entries\n"},
        {{"--crc-error-each-answer", "2"},
         EXIT_NOT_DOWNLOADED,
         0,
         "vtm flights: list incomplete: 0 of 3 entries\n"},
    };
    // The numbers show four entries to a frame: of 40 flights, losing the first frame of entries
    // in every answer leaves 36, and the three default flights fit in that one frame, so none are
    // left.
    for (const Case& c : cases) {
        SimulatorProcess sim(c.simArgs);
        ASSERT_FALSE(sim.Path().empty());
        const ProcessResult result = Vtm({"flights", "--port", sim.Path()});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.simArgs.back();
        EXPECT_EQ(result.err, c.err);
        const std::size_t lines = Lines(result.out).size();
        // The header is printed only with at least one row below it: 40 rows make 41 lines, and an
        // empty result prints nothing to standard output.
        EXPECT_EQ(lines, c.rows == 0 ? 0 : c.rows + 1) << result.out;  // with the header
    }

    // Asked for again, the whole list is downloaded; what did come of a list that stays short
    // is downloaded, and the command still fails.
    SimulatorProcess sim({"--flights", "8", "--crc-error-at", "4"});
    TempFolder folder;
    const ProcessResult result = Download(sim, folder.Path(), {"--all"});
    EXPECT_EQ(result.exitCode, EXIT_ALL_VALID) << result.err;
    EXPECT_EQ(FolderNames(folder.Path()).size(), 8u);
    SimulatorProcess stays({"--flights", "5", "--crc-error-each-answer", "2"});
    // The first four of five entries are lost in each answer, so one flight is known and gets a
    // result line. The result lines are counted and not the files, because the folder already
    // holds the eight from before.
    const ProcessResult incomplete = Download(stays, folder.Path(), {"--new"});
    EXPECT_EQ(incomplete.exitCode, EXIT_NOT_DOWNLOADED);
    EXPECT_EQ(incomplete.err, "vtm download: list incomplete: 1 of 5 entries\n");
    EXPECT_EQ(Results(incomplete).size(), 1u) << incomplete.out;
}

TEST(FlightsEndToEnd, AnEndedDownloadLeavesNoTemporaryFile) {
    TempFolder folder;
    // Reads the folder anew at each call. A leading dot is what marks a file as temporary.
    const auto temporaries = [&] {
        std::vector<std::string> found;
        for (const std::string& name : FolderNames(folder.Path()))
            if (name.starts_with(".")) found.push_back(name);
        return found;
    };
    // A slow line, so that the download is still going on when the signal comes.
    SimulatorProcess sim({"--baud", "19200"});
    ASSERT_FALSE(sim.Path().empty());
    // SIGKILL has to stay last: the file it leaves would end the next round's wait before that
    // download had begun, and the checks after the loop need it.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        BackgroundProgram download(VTM_CLI_PROGRAM, {"download", "--port", sim.Path(), "--dir",
                                                     folder.Path().string(), "1"});
        ASSERT_TRUE(download.Started());
        // Waits up to 200 times 50 ms, so 10 seconds, for the temporary file to appear. A signal
        // sent earlier could arrive before there is anything to clean up.
        for (int wait = 0; wait < 200 && temporaries().empty(); ++wait) ::usleep(50 * 1000);
        ASSERT_EQ(temporaries().size(), 1u) << signal;
        const int status = download.SignalAndWait(signal);
        // The program must die of the signal itself; cleaning up and then exiting with a code of
        // its own would fail here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        // SIGKILL cannot be caught, so the program has no chance to remove its file.
        if (signal != SIGKILL) {
            EXPECT_TRUE(temporaries().empty()) << signal;
        }
    }
    // What a kill leaves, the next download removes.
    ASSERT_EQ(temporaries().size(), 1u);
    SimulatorProcess fast({});
    // Flight 2 is asked for, not the interrupted flight 1, so the leftover has to be removed and
    // cannot just be overwritten. One file remains at the end.
    EXPECT_EQ(Download(fast, folder.Path(), {"2"}).exitCode, EXIT_ALL_VALID);
    EXPECT_TRUE(temporaries().empty());
    EXPECT_EQ(FolderNames(folder.Path()).size(), 1u);
}

TEST(FlightsEndToEnd, HangUpMidTransferKeepsTheEarlierGoodCopy) {
    TempFolder folder;
    // Declared outside the block because they outlive the first simulator, which ends with the
    // block, before the second one starts.
    std::string name, goodCopy;
    {
        SimulatorProcess sim({});
        const ProcessResult first = Download(sim, folder.Path(), {"2"});
        ASSERT_EQ(first.exitCode, EXIT_ALL_VALID) << first.out << first.err;
        const std::vector<std::string> names = FolderNames(folder.Path());
        ASSERT_EQ(names.size(), 1u);
        name = names[0];
        goodCopy = ReadAll(folder.Path() / name);
    }

    // The list's entries are the first data frame; the line dies in the middle of the file.
    SimulatorProcess sim({"--hangup-after", "20"});
    const ProcessResult result = Download(sim, folder.Path(), {"2"});
    EXPECT_EQ(result.exitCode, EXIT_NOT_DOWNLOADED);
    // A line that hangs up is treated differently from a file that stays short: no ".partial" is
    // kept, and the copy from the earlier download stays in place.
    EXPECT_EQ(Results(result),
              std::vector<std::string>{name + " interrupted: the recorder hung up"});
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{name});  // no partial file
    // EXPECT_TRUE on the comparison keeps a mismatch from printing two whole flight files.
    EXPECT_TRUE(ReadAll(folder.Path() / name) == goodCopy);
    EXPECT_EQ(Vtm({"validate", (folder.Path() / name).string()}).exitCode, EXIT_ALL_VALID);
}

TEST(FlightsEndToEnd, HostileNamesWriteNothingOutsideTheFolder) {
    TempFolder root;
    // The download folder lies one level below the temporary one, so a file written through
    // "../x.igc" would land in `root`, where the test looks for it.
    const fs::path igc = root.Path() / "IGC";
    const fs::path absoluteTarget = "/tmp/x.igc";  // one of the simulator's hostile names
    // This path is outside the test's own folders and may exist already, so its state is noted
    // before the download and compared afterwards.
    struct stat before {};
    const bool existedBefore = ::stat(absoluteTarget.c_str(), &before) == 0;

    SimulatorProcess sim({"--hostile-names"});
    ASSERT_FALSE(sim.Path().empty());
    const ProcessResult result = Download(sim, igc, {"--all"});
    EXPECT_EQ(result.exitCode, EXIT_NOT_DOWNLOADED);
    const std::vector<std::string> results = Results(result);
    const std::vector<std::string> refused = {"../x.igc", "/tmp/x.igc", ""};
    for (const std::string& name : refused) {
        // For the name "../x.igc" the line starts with that name and gives the path as the folder,
        // a slash and the name unchanged. The empty name is shown as "(no name)", and its path
        // ends in the slash.
        const std::string line = (name.empty() ? "(no name)" : name) +
                                 " not stored: Error while creating file " + igc.string() + "/" +
                                 name + ": not a plain file name";
        EXPECT_NE(std::find(results.begin(), results.end(), line), results.end()) << line << "\n"
                                                                                  << result.out;
    }

    // The download created IGC itself, and nothing else may have appeared beside it.
    EXPECT_EQ(FolderNames(root.Path()), std::vector<std::string>{"IGC"});
    for (const std::string& name : FolderNames(igc))
        EXPECT_FALSE(name.starts_with(".")) << name;  // no temporary file left behind
    struct stat after {};
    const bool existsAfter = ::stat(absoluteTarget.c_str(), &after) == 0;
    EXPECT_EQ(existsAfter, existedBefore);
    if (existedBefore && existsAfter) {
        EXPECT_EQ(after.st_mtime, before.st_mtime);
    }
}

}  // namespace
