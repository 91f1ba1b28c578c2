// `vtm task-check` of a racing task day as one whole process: 27 sealed flights (about 18 MB) of
// one task, fixes every second with ENL, a start line, an FAI sector, a cylinder, a keyhole and a
// finish ring; most finish, three land out on different legs and one runs its engine for 17
// minutes on the third leg and flies on to the finish. Goal: the 27 files within 0.4 s on one
// core (an open JavaScript task solver takes 2.1 s for such a day). The time reported is the
// child's CPU time (user + system), so that other work on the machine does not count; the wall
// time is a counter beside it. The day is checked once before timing: the flights that finish,
// land out and run the engine must come out as such, or the benchmark fails.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/common/format_text.h"
#include "core/link/messages.h"
#include "sim/igc_sealer.h"

namespace {

constexpr int PILOTS = 27;
constexpr double GOAL_S = 0.4;
constexpr double METRES_PER_DEGREE = 111320.0;
constexpr double HOME_LATITUDE = 47.05, HOME_LONGITUDE = 13.40;
constexpr double ELEVATION = 480;
constexpr int FIRST_TAKE_OFF = 11 * 3600;
constexpr int GATE_OPEN = 12 * 3600;
// Who does not finish: three land out (after the point given), one runs the engine.
constexpr std::array<std::pair<int, int>, 3> OUTLANDINGS = {{{4, 1}, {12, 2}, {20, 3}}};
constexpr int ENGINE_PILOT = 8;
constexpr int ENGINE_RUN_S = 17 * 60;

// Metres east (real) and north (imaginary) of home.
using Vec = std::complex<double>;

double Length(Vec a) {
    return std::abs(a);
}
Vec Unit(Vec a) {
    const double l = std::abs(a);
    return l > 0 ? a / l : Vec{};
}
Vec Bearing(double degrees, double metres) {
    const double r = degrees * std::numbers::pi / 180;
    return {metres * std::sin(r), metres * std::cos(r)};
}

double LatitudeOf(Vec p) {
    return HOME_LATITUDE + p.imag() / METRES_PER_DEGREE;
}
double LongitudeOf(Vec p) {
    return HOME_LONGITUDE +
           p.real() / (METRES_PER_DEGREE * std::cos(HOME_LATITUDE * std::numbers::pi / 180));
}

std::string Angle(double degrees, int digits, char positive, char negative) {
    const long thousandths = std::lround(std::fabs(degrees) * 60000);
    return FormatText("%0*ld%05ld%c", digits, thousandths / 60000, thousandths % 60000,
                      degrees < 0 ? negative : positive);
}

std::string Position(Vec p) {
    return Angle(LatitudeOf(p), 2, 'N', 'S') + Angle(LongitudeOf(p), 3, 'E', 'W');
}

// The day's task: start line, FAI sector, cylinder, keyhole, finish ring at home.
struct TaskPoint {
    const char* name;
    Vec at;
    const char* zone;   // the task file's ObservationZone attributes
    double turnWithin;  // the pilot turns this close to the point (or past it, negative)
};
const std::array<TaskPoint, 5> TASK = {{
    {"START", Bearing(30, 6000), R"(type="Line" length="10000")", 300},
    {"TP1 SECTOR", Bearing(20, 78000), R"(type="FAISector")", -800},
    {"TP2 CYLINDER", Bearing(95, 80000), R"(type="Cylinder" radius="1000")", 700},
    {"TP3 KEYHOLE", Bearing(150, 45000), R"(type="Keyhole")", 300},
    {"FINISH", {}, R"(type="Cylinder" radius="3000")", 2500},
}};

std::string TaskFileText() {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Task type=\"RT\">\n";
    for (std::size_t k = 0; k < TASK.size(); ++k) {
        const char* type = k == 0 ? "Start" : k + 1 == TASK.size() ? "Finish" : "Turn";
        text += FormatText(
            "  <Point type=\"%s\">\n    <Waypoint name=\"%s\" altitude=\"%.0f\">\n"
            "      <Location latitude=\"%.6f\" longitude=\"%.6f\"/>\n    </Waypoint>\n"
            "    <ObservationZone %s/>\n  </Point>\n",
            type, TASK[k].name, ELEVATION, LatitudeOf(TASK[k].at), LongitudeOf(TASK[k].at),
            TASK[k].zone);
    }
    return text + "</Task>\n";
}

// One pilot's flight: aerotow, climbs and glides near the start until a start time of their
// own, the task at fixes every second, then the circuit and landing at home, or a field.
class Pilot {
public:
    explicit Pilot(int number) : number_(number), random_(9001u + number) {
        cruise_ = Uniform(34, 41);
        climbSkill_ = Uniform(0.85, 1.15);
        wind_ = Bearing(250, 4.5);
        pressureOffset_ = Uniform(-30, 40);
        clock_ = FIRST_TAKE_OFF + number * 90;
        for (const auto& [pilot, after] : OUTLANDINGS)
            if (pilot == number) outlandAfter_ = after;
    }

    std::string Fly() {
        Header();
        Tow();
        WaitForTheStart();
        Race();
        Land();
        text_ += "LVTMFLIGHT ENDED\r\n";
        return SealIgcTextForSerial(text_, 100 + number_).value_or(text_);
    }

private:
    double Uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }

    void Header() {
        const std::string date = "180726";
        text_ = "AVTM" + SerialNumberText(100 + number_) + "FLIGHT:1\r\n";
        text_ += "HFDTEDATE:" + date + ",01\r\n";
        text_ += FormatText("HFPLTPILOTINCHARGE:Pilot %02d\r\n", number_);
        text_ += "HFGTYGLIDERTYPE:LS8-18\r\nHFGIDGLIDERID:D-KX" + std::to_string(10 + number_) +
                 "\r\nHFDTMGPSDATUM:WGS84\r\nHFFTYFRTYPE:VENTAMIRA,KX-5\r\n";
        text_ +=
            FormatText("HFCIDCOMPETITIONID:%02d\r\nHFCCLCOMPETITIONCLASS:STANDARD\r\n", number_);
        text_ += "I033638FXA3940SIU4143ENL\r\n";
        text_ += "C" + date + "093000" + date + "000103RACING TASK DAY 3\r\n";
        text_ += "C" + Position({}) + "TAKEOFF HOME\r\n";
        for (const TaskPoint& point : TASK) text_ += "C" + Position(point.at) + point.name + "\r\n";
        text_ += "C" + Position({}) + "LANDING HOME\r\n";
    }

    void Fix(int noise) {
        const double gps = altitude_ + Uniform(-1.5, 1.5);
        const double pressure = gps - pressureOffset_ + Uniform(-1, 1);
        const int t = clock_ % 86400;
        text_ += FormatText("B%02d%02d%02d", t / 3600, t / 60 % 60, t % 60) + Position(at_) +
                 FormatText("A%05ld%05ld%03d%02d%03d\r\n", std::lround(pressure), std::lround(gps),
                            int(Uniform(3, 12)), int(Uniform(9, 16)), noise);
        ++clock_;
    }

    int Quiet() { return int(Uniform(5, 40)); }

    void Tow() {
        altitude_ = ELEVATION;
        for (int i = 0; i < 20; ++i) Fix(Quiet());  // on the grid
        const Vec heading = Unit(Vec{} - wind_);
        while (altitude_ < ELEVATION + 600) {
            Fix(int(Uniform(120, 220)));  // the tug's noise
            at_ = at_ + 30.0 * heading;
            altitude_ += 3;
        }
    }

    // Circles in a thermal drifting with the wind up to the cloud base.
    void Climb(double top) {
        const double strength = Uniform(1.7, 3.9) * climbSkill_;
        const double turn = (Uniform(0, 1) < 0.5 ? 1 : -1) * 26.0 / 90;
        double angle = Uniform(0, 2 * std::numbers::pi);
        Vec centre = at_ - 90.0 * Vec{std::cos(angle), std::sin(angle)};
        while (altitude_ < top) {
            Fix(Quiet());
            angle += turn;
            centre = centre + wind_;
            at_ = centre + 90.0 * Vec{std::cos(angle), std::sin(angle)};
            altitude_ += strength + Uniform(-0.9, 0.9);
        }
        nextThermal_ = Uniform(6000, 16000);
    }

    double Base() { return ELEVATION + Uniform(1700, 2100); }

    // One second of glide toward `target`.
    void GlideStep(Vec target, double speed) {
        Fix(Quiet());
        const Vec step = speed * Unit(target - at_) + wind_;
        at_ = at_ + step;
        nextThermal_ -= Length(step);
        altitude_ -= speed * speed / 1200 + Uniform(-0.3, 0.4);
    }

    void WaitForTheStart() {
        Climb(Base());
        const Vec behind = TASK[0].at + Bearing(210, 5000);
        const int startAt = GATE_OPEN + int(Uniform(0, 1800));
        while (clock_ < startAt) {
            const Vec wander = behind + Bearing(Uniform(0, 360), Uniform(0, 4000));
            for (int s = 0; s < 180 && clock_ < startAt; ++s) GlideStep(wander, 28);
            if (altitude_ < ELEVATION + 1300) Climb(Base());
        }
        // Every fourth pilot crosses the line once too early and comes back behind it.
        if (number_ % 4 == 0) {
            GlideTo(TASK[0].at + Bearing(30, 3000), 300, false);
            GlideTo(behind, 500, false);
        }
    }

    // Glides and climbs until within `within` of the target; false when the pilot landed out.
    bool GlideTo(Vec target, double within, bool outlanding) {
        while (Length(target - at_) > within) {
            if (engineOn_ > 0) {
                Fix(int(Uniform(840, 960)));
                at_ = at_ + 30.0 * Unit(target - at_) + wind_;
                altitude_ += 1.8;
                --engineOn_;
                continue;
            }
            if (altitude_ < ELEVATION + 250) return false;
            const bool low = altitude_ < ELEVATION + 800;
            if (!outlanding && (low || nextThermal_ <= 0)) Climb(Base());
            GlideStep(target, cruise_);
            if (outlanding) altitude_ -= 3;  // the day has died: sinking air everywhere
        }
        return true;
    }

    void Race() {
        for (std::size_t k = 0; k < TASK.size(); ++k) {
            Vec target = TASK[k].at;
            if (TASK[k].turnWithin < 0) {
                // Past a sector's point, away from the course.
                const Vec in = Unit(TASK[k].at - TASK[k - 1].at);
                const Vec out = Unit(TASK[k + 1].at - TASK[k].at);
                target = TASK[k].at + -TASK[k].turnWithin * Unit(in - out);
            }
            const bool outlanding = outlandAfter_ && int(k) == outlandAfter_ + 1;
            if (outlanding) {
                // The weather dies a third of the way along the leg: glide on until low.
                GlideTo(at_ + 0.3 * (target - at_), 500, false);
                GlideTo(target, 0, true);
                return;
            }
            if (number_ == ENGINE_PILOT && k == 3) {
                GlideTo(at_ + 0.4 * (target - at_), 500, false);
                while (altitude_ > ELEVATION + 500) GlideStep(target, cruise_);
                engineOn_ = ENGINE_RUN_S;
            }
            GlideTo(target, std::max(200.0, TASK[k].turnWithin), false);
        }
    }

    // Home: a circuit over the field; out: straight in. Then the roll and a minute at rest.
    void Land() {
        if (!outlandAfter_) {
            while (Length(at_) > 700) GlideStep({}, cruise_);
        }
        double angle = std::arg(at_);
        while (altitude_ > ELEVATION) {
            Fix(Quiet());
            if (outlandAfter_) {
                at_ = at_ + Bearing(70, 25);
            } else {
                angle += 26.0 / 700;
                at_ = 700.0 * Vec{std::cos(angle), std::sin(angle)};
            }
            altitude_ -= 2.2;
        }
        altitude_ = ELEVATION;
        for (double speed = 22; speed > 0; speed -= 2) {
            Fix(int(Uniform(150, 320)));  // the rumble of the roll
            at_ = at_ + Bearing(70, speed);
        }
        for (int i = 0; i < 60; ++i) Fix(Quiet());
    }

    int number_;
    std::mt19937 random_;
    double cruise_, climbSkill_, pressureOffset_;
    Vec wind_;
    Vec at_{};
    double altitude_ = ELEVATION;
    double nextThermal_ = 0;
    int clock_;
    int outlandAfter_ = 0;
    int engineOn_ = 0;
    std::string text_;
};

struct Day {
    std::filesystem::path folder;
    std::filesystem::path task;
    std::vector<std::filesystem::path> flights;
    std::uintmax_t bytes = 0;

    Day() {
        folder = std::filesystem::temp_directory_path() /
                 ("vtm_bench_task_day_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        task = folder / "day.tsk";
        std::ofstream(task, std::ios::binary) << TaskFileText();
        for (int pilot = 1; pilot <= PILOTS; ++pilot) {
            flights.push_back(folder / FormatText("2026-07-18-VTM-%03d-01.IGC", pilot));
            const std::string text = Pilot(pilot).Fly();
            std::ofstream(flights.back(), std::ios::binary) << text;
            bytes += text.size();
        }
    }
    ~Day() { std::filesystem::remove_all(folder); }

    std::string Command() const {
        std::string command =
            std::string(VTM_CLI_PROGRAM) + " task-check --json --task '" + task.string() + "'";
        for (const auto& flight : flights) command += " '" + flight.string() + "'";
        return command;
    }
};

const Day& TheDay() {
    static const Day day;
    return day;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Whether the day comes out as flown: the finishers, the outlandings and the engine run.
std::string DayProblem(const Day& day) {
    FILE* pipe = popen(day.Command().c_str(), "r");
    if (!pipe) return "cannot run vtm";
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    if (pclose(pipe) != 0) return "vtm task-check failed";
    const std::size_t finished = PILOTS - OUTLANDINGS.size() - 1;
    if (Occurrences(out, "\"completed\":true") != finished)
        return FormatText("%zu flights finished, not %zu", Occurrences(out, "\"completed\":true"),
                          finished);
    if (Occurrences(out, "\"engine\":[{") != 1) return "the engine run was not found";
    return {};
}

double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_TaskCheckRacingDay(benchmark::State& state) {
    const Day& day = TheDay();
    if (const std::string problem = DayProblem(day); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const std::string command = day.Command() + " > /dev/null";
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = ChildrenCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const double seconds = ChildrenCpuSeconds() - cpuBefore;
        wall +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        cpu += seconds;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("vtm task-check failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    const double runs = double(state.iterations());
    state.SetBytesProcessed(state.iterations() * std::int64_t(day.bytes));
    state.counters["MB"] = double(day.bytes) / 1e6;
    state.counters["wall_s"] = runs > 0 ? wall / runs : 0;
    state.counters["within_goal"] = runs > 0 && cpu / runs <= GOAL_S ? 1 : 0;
}
BENCHMARK(BM_TaskCheckRacingDay)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
