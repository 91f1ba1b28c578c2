// What the flights add up to: totals, the licence currency and the CSV for spreadsheets.
#include <algorithm>
#include <cmath>
#include <map>

#include "core/common/format_text.h"
#include "core/flights/flight_figures.h"
#include "logbook.h"

namespace {

// SFCL.160: in the last 24 months, 5 hours as pilot in command, 15 launches, 2 training flights.
constexpr int RECENCY_MONTHS = 24;
// Kept in seconds, 18000 in all, because Require sums durationS directly; only MissingText turns
// the shortfall back into hours.
constexpr std::int64_t PIC_SECONDS = 5 * 3600;
constexpr std::size_t PIC_LAUNCHES = 15;
constexpr std::size_t PIC_TRAINING_FLIGHTS = 2;
// SFCL.160(e): 3 launches as pilot in command in the last 90 days to carry passengers.
constexpr int PASSENGER_DAYS = 90;
constexpr std::size_t PASSENGER_LAUNCHES = 3;
// SFCL.155: launches per method in the last 24 months; bungee and car launches need fewer.
constexpr std::size_t METHOD_LAUNCHES = 5;
constexpr std::size_t METHOD_LAUNCHES_BUNGEE_CAR = 2;

// Days since 1970-01-01 of a day of the proleptic Gregorian calendar.
std::int64_t DayNumber(const IgcDate& date) {
    // The year is counted from March, so January and February belong to the year before. The leap
    // day then comes last and shifts no other month within its year.
    const int y = date.year - (date.month <= 2);
    // Division truncates towards zero, so negative years are moved down first to land in the right
    // 400-year block. Each block has 146097 days.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the distance from 0000-03-01 to 1970-01-01. For 1970-01-01: era 4, yoe 369, doy
    // 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    return std::int64_t(era) * 146097 + doe - 719468;
}

// Undoes DayNumber step by step with the same March-based year and the same offset, so the two
// must be changed together.
IgcDate DateOfDay(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int doe = int(days - era * 146097);
    // Takes the leap days out before dividing by 365. The last term keeps the final day of a
    // 400-year block, a 29 February, in year 399 instead of spilling into year 400.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int day = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
    // next calendar year; the return adds that year back.
    const int month = mp < 10 ? mp + 3 : mp - 9;
    return {int(yoe + era * 400) + (month <= 2), month, day};
}

// The month must be 1 to 12, since it indexes the table unchecked.
int DaysInMonth(int year, int month) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : DAYS[month - 1];
}

// The same day `months` later; the month's last day where it is shorter.
IgcDate AddMonths(const IgcDate& date, int months) {
    // Months are counted as one running number from year 0, which carries over year ends.
    // 2024-02-29 plus 24 months: 24289 + 24 = 24313, so year 2026, month 2, and the day is cut
    // from 29 to 28.
    const int index = date.year * 12 + date.month - 1 + months;
    IgcDate result{index / 12, index % 12 + 1, 0};
    result.day = std::min(date.day, DaysInMonth(result.year, result.month));
    return result;
}

// A flight counts for a rule while the day is within its window after the flight's day.
struct Window {
    // Only one of the two is used: LastDay takes the months when they are not zero and the days
    // otherwise.
    int months = 0;
    int days = 0;
    // The last day on which a flight of `date` still counts.
    IgcDate LastDay(const IgcDate& date) const {
        // This is the first day on which the flight no longer counts, hence the step back by one
        // below. With 90 days, a flight of 2025-01-01 ends on 2025-04-01 and last counts on
        // 2025-03-31; the flight's own day is the first of the 90.
        const IgcDate end = months ? AddMonths(date, months) : DateOfDay(DayNumber(date) + days);
        return DateOfDay(DayNumber(end) - 1);
    }
    // Both ends are inclusive, and a flight dated after today does not count.
    bool Counts(const IgcDate& flown, const IgcDate& today) const {
        return DayNumber(flown) <= DayNumber(today) &&
               DayNumber(LastDay(flown)) >= DayNumber(today);
    }
};

// Seconds short of a full minute are dropped: 5430 becomes "1:30 h".
std::string Hours(std::int64_t seconds) {
    return FormatText("%lld:%02lld h", (long long)(seconds / 3600), (long long)(seconds / 60 % 60));
}

// One requirement of a rule over the counted flights, newest first: `amount` of each flight, at
// least `need` in all. Met: the day it stops holding when no flight follows.
struct Requirement {
    std::int64_t need = 0;
    std::int64_t have = 0;
    // Set by Require only when the sum reaches the need; empty while the requirement is not met.
    std::optional<IgcDate> holdsUntil;
};

// The order matters: the flight that lifts the sum to the need must be the oldest one still
// required. With a need of 3 and four flights, the third newest sets the date and the fourth
// changes nothing. Each flight must have a date, and the need must be above zero, or no flight
// would ever cross it and a met requirement would carry no date.
template <typename Amount>
Requirement Require(const std::vector<const LogbookFlight*>& newestFirst, std::int64_t need,
                    const Window& window, Amount amount) {
    Requirement requirement{need, 0, std::nullopt};
    for (const LogbookFlight* flight : newestFirst) {
        const std::int64_t before = requirement.have;
        requirement.have += amount(*flight);
        // The flight that makes the sum: when it leaves the window, the sum falls short.
        if (before < need && requirement.have >= need)
            requirement.holdsUntil = window.LastDay(*flight->date);
    }
    return requirement;
}

// A requirement and what one and several of its units are called; "h" counts seconds as hours.
struct Part {
    Requirement requirement;
    std::string one, many;
};

// Called for unmet parts only, so the amount is positive. With 16200 of 18000 seconds flown it
// gives "0:30 h as PIC".
std::string MissingText(const Part& part) {
    const std::int64_t amount = part.requirement.need - part.requirement.have;
    if (part.one == "h") return Hours(amount) + " as PIC";
    return FormatText("%lld %s", (long long)amount, (amount == 1 ? part.one : part.many).c_str());
}

// The rule is met only if each part is. Unmet parts are joined into one text, such as "0:30 h as
// PIC, 2 launches".
CurrencyRule Judge(std::string name, std::string rule, std::string need,
                   const std::vector<Part>& parts) {
    CurrencyRule result{std::move(name), std::move(rule), std::move(need), true, {}, {}};
    for (const Part& part : parts) {
        const Requirement& requirement = part.requirement;
        if (requirement.have >= requirement.need) {
            // The rule ends with the first part to lapse, so the earliest date wins.
            if (!result.holdsUntil ||
                DayNumber(*requirement.holdsUntil) < DayNumber(*result.holdsUntil))
                result.holdsUntil = requirement.holdsUntil;
            continue;
        }
        result.met = false;
        result.missing += (result.missing.empty() ? "" : ", ") + MissingText(part);
    }
    // A met part may have left its date here before or after another part failed; an unmet rule
    // must not show one.
    if (!result.met) result.holdsUntil.reset();
    return result;
}

// Only fields holding a comma, quote or line break are quoted, with inner quotes doubled: say "hi"
// becomes "say ""hi""".
std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string OptionalTime(const std::optional<std::int32_t>& time) {
    return time ? TimeOfDayText(*time) : std::string();
}

}  // namespace

std::optional<IgcDate> ParseDateText(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Returns -1 if a character is not a digit, which the range checks below reject for year,
    // month and day alike. The length check above keeps the indexes inside the text.
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const IgcDate date{number(0, 4), number(5, 2), number(8, 2)};
    // The month is tested before DaysInMonth is called, because that function indexes its table
    // with it.
    if (date.year < 0 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > DaysInMonth(date.year, date.month))
        return std::nullopt;
    return date;
}

std::vector<LogbookTotal> LogbookTotals(const std::vector<LogbookFlight>& flights, TotalsBy by) {
    // The map sorts the result by key. TotalsBy::All leaves the key empty, so all flights fall
    // into one total; by year, undated flights share the empty key and come first. No flights give
    // an empty result, not a zero total.
    std::map<std::string, LogbookTotal> totals;
    for (const LogbookFlight& flight : flights) {
        std::string key;
        switch (by) {
            case TotalsBy::All:
                break;
            case TotalsBy::Year:
                key = flight.date ? std::to_string(flight.date->year) : "";
                break;
            case TotalsBy::Glider:
                key = flight.registration;
                break;
            case TotalsBy::Pilot:
                key = flight.Pilot();
                break;
        }
        LogbookTotal& total = totals[key];
        total.key = key;
        ++total.flights;
        total.seconds += flight.durationS;
        // The launch method's enum value is the index, so launches needs a slot for each value
        // that Launch() can return.
        ++total.launches[std::size_t(flight.Launch())];
        total.km += flight.scoreKm;
    }
    std::vector<LogbookTotal> result;
    for (auto& [key, total] : totals) result.push_back(std::move(total));
    return result;
}

std::vector<CurrencyRule> CheckCurrency(const std::vector<LogbookFlight>& flights, IgcDate today) {
    // A file without a take-off (the recorder on the ground) is no launch.
    std::vector<const LogbookFlight*> dated;
    // The lists hold pointers into `flights`, which are used only until this function returns.
    for (const LogbookFlight& flight : flights) {
        if (flight.date && flight.durationS > 0 && DayNumber(*flight.date) <= DayNumber(today))
            dated.push_back(&flight);
    }
    std::stable_sort(dated.begin(), dated.end(), [](const auto* a, const auto* b) {
        return DayNumber(*a->date) > DayNumber(*b->date);
    });
    // Newest first, the flights that count are the first ones: years of flights are not looked
    // at for each rule.
    const auto within = [&](const Window& window, auto keep) {
        std::vector<const LogbookFlight*> counted;
        for (const LogbookFlight* flight : dated) {
            // Stopping at the first miss is right only because the list is sorted newest first and
            // future flights were left out above: a miss then means too old, and so is the rest.
            if (!window.Counts(*flight->date, today)) break;
            if (keep(*flight)) counted.push_back(flight);
        }
        return counted;
    };
    const auto all = [](const LogbookFlight&) { return true; };
    const auto one = [](const LogbookFlight&) { return std::int64_t(1); };
    const Window recency{RECENCY_MONTHS, 0};

    std::vector<CurrencyRule> rules;
    const auto recent = within(recency, all);
    const auto inCommand = within(recency, [](const LogbookFlight& f) { return f.InCommand(); });
    const auto training = within(recency, [](const LogbookFlight& f) { return f.notes.training; });
    // One flight can serve several parts: a training flight as PIC adds to the hours, the launches
    // and the training flights. The launches are taken from all recent flights, not only those as
    // PIC.
    rules.push_back(
        Judge("PIC", "SFCL.160", "in 24 months: 5 h as PIC, 15 launches, 2 training flights",
              {{Require(inCommand, PIC_SECONDS, recency,
                        [](const LogbookFlight& f) { return std::int64_t(f.durationS); }),
                "h", "h"},
               {Require(recent, PIC_LAUNCHES, recency, one), "launch", "launches"},
               {Require(training, PIC_TRAINING_FLIGHTS, recency, one), "training flight",
                "training flights"}}));

    const Window passengerWindow{0, PASSENGER_DAYS};
    const auto passengerLaunches =
        within(passengerWindow, [](const LogbookFlight& f) { return f.InCommand(); });
    rules.push_back(Judge("passengers", "SFCL.160(e)", "in 90 days: 3 launches as PIC",
                          {{Require(passengerLaunches, PASSENGER_LAUNCHES, passengerWindow, one),
                            "launch as PIC", "launches as PIC"}}));

    for (const LaunchMethod method : LAUNCH_METHODS) {
        // Looks at the whole logbook, not just the window, so a method last used years ago is
        // still listed, as not met.
        const bool used = std::any_of(flights.begin(), flights.end(),
                                      [&](const LogbookFlight& f) { return f.Launch() == method; });
        if (!used) continue;
        const std::size_t need = method == LaunchMethod::Bungee || method == LaunchMethod::Car
                                     ? METHOD_LAUNCHES_BUNGEE_CAR
                                     : METHOD_LAUNCHES;
        const auto launches =
            within(recency, [&](const LogbookFlight& f) { return f.Launch() == method; });
        const std::string name = LaunchMethodName(method);
        rules.push_back(Judge(name, "SFCL.155",
                              FormatText("in 24 months: %zu %s launches", need, name.c_str()),
                              {{Require(launches, std::int64_t(need), recency, one),
                                name + " launch", name + " launches"}}));
    }
    return rules;
}

std::string LogbookCsv(const std::vector<LogbookFlight>& flights) {
    static constexpr const char* HEADER[] = {
        "date",           "pilot",    "second pilot",   "glider type", "registration",
        "competition id", "take-off", "take-off place", "landing",     "landing place",
        "duration",       "launch",   "score",          "score rules", "distance km",
        "task",           "task km",  "seal",           "training",    "passenger",
        "remarks",        "file",     "sha256"};
    std::string text;
    // The text is empty only before the first name, which therefore gets no comma.
    for (const char* name : HEADER) text += std::string(text.empty() ? "" : ",") + name;
    text += "\r\n";
    for (const LogbookFlight& f : flights) {
        // The fields stand in the order of HEADER. Score and distance stay empty without score
        // rules, and the task distance without a task name, so that a missing value does not read
        // as zero.
        const std::string fields[] = {
            f.date ? IgcDateText(*f.date) : "",
            f.Pilot(),
            f.Copilot(),
            f.gliderType,
            f.registration,
            f.competitionId,
            OptionalTime(f.takeOff),
            f.takeOffPlace,
            OptionalTime(f.landing),
            f.landingPlace,
            FormatText("%d:%02d", f.durationS / 3600, f.durationS / 60 % 60),
            LaunchMethodName(f.Launch()),
            f.scoreRules.empty() ? "" : FormatText("%.2f", f.score),
            f.scoreRules,
            f.scoreRules.empty() ? "" : FormatText("%.2f", f.scoreKm),
            f.taskName,
            f.taskName.empty() ? "" : FormatText("%.1f", f.taskKm),
            f.seal,
            f.notes.training ? "yes" : "",
            f.notes.passenger,
            f.notes.remarks,
            f.path,
            f.hash,
        };
        // Catches a column added on one side only; it compares the counts, so swapped columns
        // still compile.
        static_assert(sizeof(fields) / sizeof(fields[0]) == std::size(HEADER));
        // A flag is needed because the text already holds the header, and the first field may
        // itself be empty for an undated flight.
        bool first = true;
        for (const std::string& field : fields) {
            if (!first) text += ',';
            first = false;
            text += CsvField(field);
        }
        text += "\r\n";
    }
    return text;
}
