/*
 * Reads OpenAir text into airspaces and a list of refused lines. Bytes pass through a line
 * splitter to TakeLine, which fills the airspace under way record by record; the next AC, or
 * Finish, hands it to EndAirspace, which keeps it or refuses it whole. A line that would leave the
 * shape or a limit in doubt sets broken_, and the airspace is then left out while reading goes on.
 * Circles and arcs become chords on the WGS84 ellipsoid. The functions at the end feed the reader
 * from a string or a file and list the files of a directory.
 */
#include "core/airspace/openair.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "core/airspace/unit_sphere.h"
#include "core/common/format_text.h"
#include "core/files/regular_file.h"

namespace {

constexpr std::size_t READ_PIECE_SIZE = 64 * 1024;
// Heights beyond any airspace's: a larger number is a typing error, not a limit.
constexpr double HIGHEST_LIMIT = 100000;
constexpr int HIGHEST_FLIGHT_LEVEL = 999;
// Even a tiny arc keeps its shape: no chord turns by more than this.
constexpr double LARGEST_STEP_DEGREES = 10;
// The reach is a rough bound: the Earth's mean radius serves.
constexpr double EARTH_RADIUS_KM = 6371;

// A fixed set, so what counts as a space does not depend on the locale. The carriage return is in
// it, which lets lines with Windows endings trim cleanly.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string UpperWithoutSpaces(std::string_view text) {
    // Makes spelling differences vanish before words are compared: "fl 95" becomes "FL95" and
    // "4500 ft msl" becomes "4500FTMSL".
    std::string out;
    for (const char c : text) {
        // toupper is undefined for negative values, which a plain char can hold for bytes above
        // 127, hence the cast.
        if (!IsSpace(c)) out += char(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// A decimal number of digits and at most one point at the start of `text`, which is advanced.
std::optional<double> TakeNumber(std::string_view& text) {
    std::size_t end = 0, points = 0;
    while (end < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) {
        if (text[end] == '.') ++points;
        ++end;
    }
    // Refuses nothing at all, a lone point and "1.2.3", while ".5" passes. On refusal the caller's
    // text is left where it was.
    if (end == 0 || points > 1 || (end == 1 && text[0] == '.')) return std::nullopt;
    double value = 0;
    // The conversion sees only the digits and the point, so an E after the number, as in "7.5E",
    // stays in the text as a hemisphere and is not taken for an exponent.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + end, value);
    if (ec != std::errc() || ptr != text.data() + end) return std::nullopt;
    text.remove_prefix(end);
    return value;
}

// Takes the whole text as one number, with an optional sign and decimals: "-12.5" is read, "5 NM"
// is refused for what follows the number.
std::optional<double> WholeNumber(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const auto value = TakeNumber(text);
    if (!value || !text.empty()) return std::nullopt;
    return negative ? -*value : *value;
}

std::optional<LimitReference> ReferenceWord(std::string_view word) {
    // A height with no word after it counts as above mean sea level.
    if (word.empty() || word == "MSL" || word == "AMSL" || word == "ALT") {
        return LimitReference::MeanSeaLevel;
    }
    if (word == "AGL" || word == "GND" || word == "SFC" || word == "ASFC" || word == "AGND") {
        return LimitReference::AboveGround;
    }
    return std::nullopt;
}

// Degrees from "DD:MM:SS.s", "DD:MM.mmm" or "DD.ddd" and a hemisphere letter.
std::optional<double> TakeAngle(std::string_view& text, char positive, char negative,
                                double largest) {
    double parts[3] = {0, 0, 0};
    int count = 0;
    while (true) {
        const auto number = TakeNumber(text);
        // A fourth part is refused here, before it could be written past the end of the array.
        if (!number || count == 3) return std::nullopt;
        parts[count++] = *number;
        if (text.empty() || text[0] != ':') break;
        text.remove_prefix(1);
    }
    // Minutes and seconds must stay below 60; the degrees are bounded further down, together with
    // the fractions, so 90:00:01 N is refused as well.
    if (parts[1] >= 60 || parts[2] >= 60) return std::nullopt;
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    const char hemisphere = char(std::toupper(static_cast<unsigned char>(text[0])));
    if (hemisphere != positive && hemisphere != negative) return std::nullopt;
    text.remove_prefix(1);
    // For 46:57:36 this is 46 + 0.95 + 0.01 = 46.96 degrees.
    const double degrees = parts[0] + parts[1] / 60 + parts[2] / 3600;
    if (degrees > largest) return std::nullopt;
    return hemisphere == positive ? degrees : -degrees;
}

// Gives one part more than there are commas, empty ones included, so callers can tell a missing or
// extra value from the number of parts.
std::vector<std::string_view> SplitCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t comma = text.find(',');
        parts.push_back(Trim(text.substr(0, comma)));
        if (comma == std::string_view::npos) return parts;
        text.remove_prefix(comma + 1);
    }
}

double NormalisedDegrees(double degrees) {
    // fmod keeps the sign of its argument: -30 stays -30 and becomes 330 on the next line, while
    // 370 becomes 10.
    const double d = std::fmod(degrees, 360);
    return d < 0 ? d + 360 : d;
}

// How far the furthest point lies from the middle of them all, as an angle at the Earth's centre.
double ReachRadians(const std::vector<AirspacePoint>& points) {
    UnitVector sum;
    for (const AirspacePoint& p : points) {
        const UnitVector v = UnitVectorOf(p.latitude, p.longitude);
        sum = {sum.x + v.x, sum.y + v.y, sum.z + v.z};
    }
    // Points that cancel out have no middle; half a turn is the largest angle possible, so they
    // count as reaching as far as can be.
    if (Norm(sum) < 1e-9) return std::numbers::pi;
    const UnitVector middle = Scaled(sum, 1 / Norm(sum));
    // The smallest cosine belongs to the furthest point. It is clamped before acos because
    // rounding may carry it just outside -1 to 1.
    double lowest = 1;
    for (const AirspacePoint& p : points) {
        lowest = std::min(lowest, Dot(middle, UnitVectorOf(p.latitude, p.longitude)));
    }
    return std::acos(std::clamp(lowest, -1.0, 1.0));
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

}  // namespace

std::optional<AirspaceLimit> ParseAirspaceLimit(std::string_view text) {
    AirspaceLimit limit;
    // Keeps the limit as the file writes it, with its own case and inner spaces, since the parsing
    // below works on the compacted word.
    limit.text = std::string(Trim(text));
    const std::string word = UpperWithoutSpaces(text);
    if (word == "GND" || word == "SFC" || word == "SURFACE") {
        limit.reference = LimitReference::Surface;
        return limit;
    }
    if (word == "UNL" || word == "UNLIM" || word == "UNLIMITED") {
        limit.reference = LimitReference::Unlimited;
        return limit;
    }
    std::string_view rest = word;
    if (rest.starts_with("FL")) {
        rest.remove_prefix(2);
        const auto level = TakeNumber(rest);
        // Something must follow FL and it must be a number alone; "FL95MSL" is refused.
        if (!level || !rest.empty() || *level > HIGHEST_FLIGHT_LEVEL) return std::nullopt;
        limit.reference = LimitReference::FlightLevel;
        // FL 95 stands for 9500 feet, or 2895.6 m.
        limit.metres = *level * 100 * METRES_PER_FOOT;
        return limit;
    }
    const auto number = TakeNumber(rest);
    if (!number || *number > HIGHEST_LIMIT) return std::nullopt;
    // Feet unless metres are written, so "4500 MSL" and "4500 ft MSL" give the same limit.
    double unit = METRES_PER_FOOT;  // the form's own unit when none is written
    if (rest.starts_with("FT")) {
        rest.remove_prefix(2);
    } else if (rest.starts_with("M") && !ReferenceWord(rest) && ReferenceWord(rest.substr(1))) {
        // An M means metres only when what follows is a reference by itself: "600M" and "600MMSL"
        // are metres, while "2000MSL" is feet because MSL is already a whole word.
        unit = 1;
        rest.remove_prefix(1);
    }
    const auto reference = ReferenceWord(rest);
    if (!reference) return std::nullopt;
    limit.metres = *number * unit;
    // Zero above the ground is the ground itself. As Surface it can be checked without the
    // terrain, which AboveGround cannot.
    limit.reference = *reference == LimitReference::AboveGround && limit.metres == 0
                          ? LimitReference::Surface
                          : *reference;
    return limit;
}

std::optional<AirspacePoint> ParseOpenAirPoint(std::string_view text) {
    text = Trim(text);
    const auto latitude = TakeAngle(text, 'N', 'S', 90);
    if (!latitude) return std::nullopt;
    text = Trim(text);
    // The comma between latitude and longitude is optional, and anything left after the longitude
    // refuses the point.
    if (!text.empty() && text[0] == ',') text = Trim(text.substr(1));
    const auto longitude = TakeAngle(text, 'E', 'W', 180);
    if (!longitude || !Trim(text).empty()) return std::nullopt;
    return AirspacePoint{*latitude, *longitude};
}

// The bytes may stop in the middle of a line, as the pieces of a file do; lines_ holds the rest
// until more comes or Finish is called.
void OpenAirReader::Feed(std::string_view bytes) {
    lines_.Feed(
        bytes, [this](std::string_view line, bool) { TakeLine(line); },
        [this] {
            // An overlong line does not reach TakeLine, so it is counted here to keep the numbers
            // of later refusals right.
            ++lineNumber_;
            Refuse(FormatText("a line longer than %zu bytes", OPENAIR_LINE_LIMIT));
        });
}

OpenAirFile OpenAirReader::Finish() {
    lines_.Finish([this](std::string_view line, bool) { TakeLine(line); },
                  [this] {
                      ++lineNumber_;
                      Refuse(FormatText("a line longer than %zu bytes", OPENAIR_LINE_LIMIT));
                  });
    // No further AC will come to end the last airspace, so it is ended here, after the splitter
    // has given up its last line.
    EndAirspace();
    OpenAirFile file = std::move(file_);
    *this = OpenAirReader();
    return file;
}

void OpenAirReader::Refuse(std::string reason) {
    RefuseAt(lineNumber_, std::move(reason));
}

void OpenAirReader::RefuseAt(std::size_t line, std::string reason) {
    // Counts every refusal but stores only the first ones, so a file full of errors cannot fill
    // the memory; refusedCount may exceed the length of the list.
    ++file_.refusedCount;
    if (file_.refused.size() < OPENAIR_REFUSAL_LIMIT) {
        file_.refused.push_back({line, std::move(reason)});
    }
}

void OpenAirReader::TakeLine(std::string_view line) {
    // Blank lines and comments are counted too, so the number matches what an editor shows.
    ++lineNumber_;
    line = Trim(line);
    if (line.empty() || line[0] == '*') return;
    std::size_t end = 0;
    while (end < line.size() && !IsSpace(line[end])) ++end;
    const std::string record = UpperWithoutSpaces(line.substr(0, end));
    const std::string_view value = Trim(line.substr(end));
    if (record == "AC") {
        // Must come before the limit is tested, since ending the previous airspace may add it to
        // the list.
        EndAirspace();
        if (file_.airspaces.size() >= OPENAIR_AIRSPACE_LIMIT) {
            Refuse(FormatText("more than %zu airspaces", OPENAIR_AIRSPACE_LIMIT));
            return;
        }
        current_.emplace();
        current_->line = lineNumber_;
        broken_ = hasFloor_ = hasCeiling_ = false;
        // Centre and direction belong to one airspace: an arc in the next one needs its own V X=,
        // and turns clockwise until told otherwise.
        centre_.reset();
        clockwise_ = true;
        TakeText(value, current_->airspaceClass);
        return;
    }
    // Labels and drawing styles say nothing about where the airspace is.
    if (record == "AT" || record == "SP" || record == "SB" || record == "AI") return;
    if (record == "AA") {
        Refuse("activation times (AA) are not read: the airspace counts as always active");
        return;
    }
    static const char* const KNOWN[] = {"AN", "AY", "AF", "AG", "AX", "AL", "AH",
                                        "DP", "V",  "DA", "DB", "DC", "DY"};
    // Tested before asking for an open airspace, so a mistyped record is named as unknown wherever
    // it stands.
    if (std::find(std::begin(KNOWN), std::end(KNOWN), record) == std::end(KNOWN)) {
        Refuse("unknown record " + Quoted(record));
        return;
    }
    if (!current_) {
        Refuse(Quoted(record) + " before any AC");
        return;
    }
    if (record == "AN") {
        TakeText(value, current_->name);
    } else if (record == "AY") {
        TakeText(value, current_->type);
    } else if (record == "AF") {
        TakeText(value, current_->frequency);
    } else if (record == "AG") {
        TakeText(value, current_->station);
    } else if (record == "AX") {
        TakeText(value, current_->transponderCode);
    } else if (record == "AL" || record == "AH") {
        const auto limit = ParseAirspaceLimit(value);
        if (!limit) {
            Refuse("unknown limit " + Quoted(value));
            // A limit that cannot be read would leave the airspace with wrong heights, so the
            // whole airspace is dropped, not just the line.
            broken_ = true;
            return;
        }
        (record == "AL" ? current_->floor : current_->ceiling) = *limit;
        (record == "AL" ? hasFloor_ : hasCeiling_) = true;
    } else if (record == "DP") {
        const auto point = ParseOpenAirPoint(value);
        if (!point) {
            Refuse("unknown point " + Quoted(value));
            broken_ = true;
        } else if (Room(1)) {
            current_->boundary.push_back(*point);
            ++filePoints_;
        }
    } else if (record == "V") {
        TakeVariable(value);
    } else if (record == "DA" || record == "DB") {
        TakeArc(value, record == "DA");
    } else if (record == "DC") {
        TakeCircle(value);
    } else {
        // Only DY comes this far. A record added to KNOWN needs a branch of its own above, or it
        // is refused as an airway.
        Refuse("airways (DY) are not read");
        broken_ = true;
    }
}

// An overlong text is refused without setting broken_: the field keeps its earlier value, and the
// airspace is still kept, as its shape and limits do not depend on it.
bool OpenAirReader::TakeText(std::string_view value, std::string& field) {
    if (value.size() > OPENAIR_TEXT_LIMIT) {
        Refuse(FormatText("a text longer than %zu bytes", OPENAIR_TEXT_LIMIT));
        return false;
    }
    field = std::string(value);
    return true;
}

void OpenAirReader::TakeVariable(std::string_view value) {
    const std::size_t equals = value.find('=');
    const std::string name = UpperWithoutSpaces(value.substr(0, equals));
    // Without an equals sign the name is the whole value and the setting is empty.
    const std::string_view setting =
        equals == std::string_view::npos ? std::string_view() : Trim(value.substr(equals + 1));
    if (name == "X") {
        // A centre that cannot be read also clears the old one, so the arcs that follow are not
        // drawn round the wrong point.
        centre_ = ParseOpenAirPoint(setting);
        if (!centre_) {
            Refuse("unknown centre " + Quoted(setting));
            broken_ = true;
        }
    } else if (name == "D") {
        if (setting == "+" || setting == "-") {
            clockwise_ = setting == "+";
        } else {
            Refuse("the direction is + or -, not " + Quoted(setting));
            broken_ = true;
        }
    } else if (name == "Z") {
        // A zoom level for maps: nothing to check.
    } else if (name == "W") {
        Refuse("airways (V W=) are not read");
        broken_ = true;
    } else {
        // Unlike a bad centre or direction, an unknown variable does not drop the airspace.
        Refuse("unknown variable " + Quoted(name));
    }
}

// Both forms are brought to two ArcEnds round the current centre. DA gives a radius and two
// bearings, so its end points have to be worked out; DB gives the points, and the bearings and
// distances are derived from them.
void OpenAirReader::TakeArc(std::string_view value, bool byAngles) {
    if (!centre_) {
        Refuse("an arc without a centre (V X=)");
        broken_ = true;
        return;
    }
    const std::vector<std::string_view> parts = SplitCommas(value);
    const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
    if (byAngles) {
        const auto radius = parts.size() == 3 ? WholeNumber(parts[0]) : std::nullopt;
        const auto start = parts.size() == 3 ? WholeNumber(parts[1]) : std::nullopt;
        const auto end = parts.size() == 3 ? WholeNumber(parts[2]) : std::nullopt;
        if (!radius || !start || !end) {
            Refuse("DA is a radius, a start angle and an end angle, not " + Quoted(value));
            broken_ = true;
            return;
        }
        if (!RadiusFits(*radius)) return;
        const double metres = *radius * METRES_PER_NAUTICAL_MILE;
        AddArc({*start, metres, std::nullopt}, {*end, metres, std::nullopt}, false);
        return;
    }
    const auto from = parts.size() == 2 ? ParseOpenAirPoint(parts[0]) : std::nullopt;
    const auto to = parts.size() == 2 ? ParseOpenAirPoint(parts[1]) : std::nullopt;
    if (!from || !to) {
        Refuse("DB is two points, not " + Quoted(value));
        broken_ = true;
        return;
    }
    ArcEnd ends[2];
    for (int i = 0; i < 2; ++i) {
        const AirspacePoint& p = i == 0 ? *from : *to;
        double azimuth, backAzimuth, metres;
        // The azimuth at the centre is the bearing of the point. It may be negative, which does no
        // harm as AddArc normalises the difference.
        earth.Inverse(centre_->latitude, centre_->longitude, p.latitude, p.longitude, metres,
                      azimuth, backAzimuth);
        if (!RadiusFits(metres / METRES_PER_NAUTICAL_MILE)) return;
        // Each end keeps its own distance, since the two points of a DB are seldom exactly as far
        // from the centre; AddArc evens out the difference along the arc.
        ends[i] = {azimuth, metres, p};
    }
    AddArc(ends[0], ends[1], false);
}

void OpenAirReader::TakeCircle(std::string_view value) {
    if (!centre_) {
        Refuse("a circle without a centre (V X=)");
        broken_ = true;
        return;
    }
    const auto radius = WholeNumber(value);
    if (!radius) {
        Refuse("DC is a radius in nautical miles, not " + Quoted(value));
        broken_ = true;
        return;
    }
    if (!RadiusFits(*radius)) return;
    const double metres = *radius * METRES_PER_NAUTICAL_MILE;
    // The bearings 0 and 360 are the same direction, so the sweep alone would come to 0; the flag
    // says that a full turn is meant.
    AddArc({0, metres, std::nullopt}, {360, metres, std::nullopt}, true);
}

// Reports the refusal and marks the airspace itself, so callers only have to return.
bool OpenAirReader::RadiusFits(double nauticalMiles) {
    if (nauticalMiles > 0 && nauticalMiles <= OPENAIR_RADIUS_LIMIT_NM) return true;
    Refuse(FormatText("a radius of %g NM: it must be above 0 and at most %g", nauticalMiles,
                      OPENAIR_RADIUS_LIMIT_NM));
    broken_ = true;
    return false;
}

// Must be asked before points are added. Once the airspace is broken it answers no without a
// further refusal, so a long boundary does not repeat the same complaint on each line.
bool OpenAirReader::Room(std::size_t points) {
    if (broken_) return false;
    if (current_->boundary.size() + points > OPENAIR_AIRSPACE_POINT_LIMIT) {
        Refuse(FormatText("more than %zu points in one airspace", OPENAIR_AIRSPACE_POINT_LIMIT));
    } else if (filePoints_ + points > OPENAIR_FILE_POINT_LIMIT) {
        Refuse(FormatText("more than %zu points in the file", OPENAIR_FILE_POINT_LIMIT));
    } else {
        return true;
    }
    broken_ = true;
    return false;
}

void OpenAirReader::AddArc(const ArcEnd& start, const ArcEnd& end, bool fullCircle) {
    // Clockwise turns the bearing up; an arc that ends where it starts goes all the way round.
    double sweep = clockwise_ ? end.bearing - start.bearing : start.bearing - end.bearing;
    // From 350 to 10 clockwise the difference is -340, which becomes a sweep of 20; the other way
    // round it is 340.
    sweep = NormalisedDegrees(sweep);
    if (fullCircle || sweep == 0) sweep = 360;
    const double radius = std::max(start.metres, end.metres);
    // The chord whose middle lies the tolerance inside the arc turns by 2 acos(1 - tol / r).
    double step = LARGEST_STEP_DEGREES;
    // For a radius no larger than the tolerance, the argument of acos could fall below -1, so the
    // largest step serves alone. With a tolerance of a thousandth of the radius, the step is 2
    // acos(0.999), about 5.1 degrees.
    if (radius > OPENAIR_CHORD_TOLERANCE_M) {
        step = std::min(
            step, 2 * std::acos(1 - OPENAIR_CHORD_TOLERANCE_M / radius) * 180 / std::numbers::pi);
    }
    // Rounded up, so a chord does not turn by more than the step: 90 degrees at 5.1 need 18 chords
    // and, for an arc, 19 points.
    const auto chords = std::size_t(std::ceil(sweep / step));
    // The last point of a full circle would repeat the first, so it is left out; an arc needs both
    // its ends.
    const std::size_t points = fullCircle ? chords : chords + 1;
    if (!Room(points)) return;
    const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
    const double sign = clockwise_ ? 1 : -1;
    for (std::size_t i = 0; i < points; ++i) {
        AirspacePoint p;
        // Points given in the file are used as they are. Working them out again from bearing and
        // distance would move them slightly by rounding.
        if (i == 0 && start.point) {
            p = *start.point;
        } else if (i == chords && end.point) {
            p = *end.point;
        } else {
            const double f = double(i) / double(chords);
            const double bearing = start.bearing + sign * sweep * f;
            // Bearing and distance change in equal shares, so unequal ends are joined by a gentle
            // spiral and not by a step at one end.
            const double metres = start.metres + (end.metres - start.metres) * f;
            earth.Direct(centre_->latitude, centre_->longitude, bearing, metres, p.latitude,
                         p.longitude);
        }
        current_->boundary.push_back(p);
    }
    filePoints_ += points;
}

void OpenAirReader::EndAirspace() {
    if (!current_) return;
    Airspace airspace = std::move(*current_);
    current_.reset();
    // Takes off all the points of this airspace; those kept are added back below. A dropped
    // airspace or a removed closing point thus uses up none of the file's allowance.
    filePoints_ -= airspace.boundary.size();
    const std::string called = airspace.name.empty() ? "airspace" : Quoted(airspace.name);
    if (broken_) {
        RefuseAt(airspace.line, called + " is left out: a line of it was refused");
        return;
    }
    std::vector<AirspacePoint>& points = airspace.boundary;
    // Files often repeat the first point to close the boundary. The last point is joined to the
    // first anyway, so an exact repeat is removed before the points are counted.
    if (points.size() > 1 && points.front().latitude == points.back().latitude &&
        points.front().longitude == points.back().longitude) {
        points.pop_back();
    }
    // One reason is given per airspace, the first that applies; with both limits missing it is the
    // floor that is named.
    if (!hasFloor_ || !hasCeiling_) {
        RefuseAt(airspace.line,
                 called + (hasFloor_ ? " has no ceiling (AH)" : " has no floor (AL)"));
    } else if (points.size() < 3) {
        RefuseAt(airspace.line, called + " has fewer than 3 points");
    } else if (ReachRadians(points) * EARTH_RADIUS_KM > OPENAIR_REACH_LIMIT_KM) {
        RefuseAt(airspace.line, called + FormatText(" reaches more than %g km from its middle",
                                                    OPENAIR_REACH_LIMIT_KM));
    } else {
        filePoints_ += points.size();
        file_.airspaces.push_back(std::move(airspace));
    }
}

OpenAirFile ReadOpenAirText(std::string_view text) {
    OpenAirReader reader;
    reader.Feed(text);
    return reader.Finish();
}

OpenAirFile ReadOpenAirFile(const std::filesystem::path& path) {
    std::FILE* stream = OpenRegularFileStream(path);
    if (!stream) {
        OpenAirFile file;
        // Read at once, since a later library call may change errno.
        file.readError = errno;
        return file;
    }
    OpenAirReader reader;
    std::unique_ptr<char[]> piece(new char[READ_PIECE_SIZE]);
    std::size_t count;
    while ((count = std::fread(piece.get(), 1, READ_PIECE_SIZE, stream)) > 0) {
        reader.Feed({piece.get(), count});
    }
    // Taken before fclose, which may set errno itself. A failed read ends the loop just as the end
    // of the file does, and ferror tells the two apart.
    const int readError = std::ferror(stream) != 0 ? errno : 0;
    std::fclose(stream);
    OpenAirFile file = reader.Finish();
    // Set after Finish, which returns the reader's own result. The airspaces read before a failure
    // are still returned, so callers have to look at readError as well.
    file.readError = readError;
    return file;
}

std::vector<std::filesystem::path> OpenAirFilesAt(const std::filesystem::path& path,
                                                  std::error_code& error) {
    error.clear();
    // A path that is not a directory, even one that does not exist, is returned as it stands with
    // the error cleared; opening the file later shows what is wrong with it.
    if (!std::filesystem::is_directory(path, error)) {
        error.clear();
        return {path};
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // A separate error code, so an entry whose kind cannot be told is passed over without
        // marking the whole listing as failed.
        std::error_code kind;
        if (extension == ".txt" && entry.is_regular_file(kind)) files.push_back(entry.path());
    }
    // The order in which a directory is listed is unspecified; sorting makes repeated runs read
    // the files in the same order.
    std::sort(files.begin(), files.end());
    return files;
}
