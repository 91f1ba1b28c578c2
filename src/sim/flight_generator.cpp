/*
 * Simulates a glider flight around a triangle and writes it as IGC text, then optionally seals it
 * and repacks it as a simulator file entry. Flight draws a site, wind and turn points from a
 * generator seeded by the plan, then Fly() runs header, tow, cross-country and landing in that
 * order. The phases share position, altitude, clock and text, each starting where the previous one
 * stopped. The sealing functions work on the finished text, since a seal has to cover everything
 * before it.
 */
#include "sim/flight_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

#include "core/common/format_text.h"
#include "core/link/messages.h"
#include "sim/igc_sealer.h"

namespace {

// Seconds between fixes, and also the simulation step: speeds and climb rates below are per second
// and get multiplied by it.
constexpr int FIX_INTERVAL_S = 4;
constexpr int FLIGHT_YEAR = 2026;
constexpr int FLIGHT_MONTH = 7;
constexpr double METRES_PER_DEGREE = 111320.0;
constexpr double TOW_RELEASE_AGL = 600.0;
constexpr double TOW_SPEED = 30.0, TOW_CLIMB = 3.0;
constexpr double CRUISE_SPEED = 32.0, CRUISE_SINK = 1.1;
constexpr double THERMAL_SPEED = 24.0, THERMAL_RADIUS = 75.0;
constexpr double CIRCUIT_SPEED = 26.0, CIRCUIT_RADIUS = 600.0, CIRCUIT_SINK = 2.5;
constexpr double GLIDE_RATIO_SAFE = 30.0, ARRIVAL_RESERVE = 200.0;
constexpr double TURNPOINT_RADIUS = 400.0;
// This flight of a recorder is flown late in the UTC day far east, in the Southern Alps around
// local noon, so that its fixes run past midnight UTC.
constexpr int MIDNIGHT_FLIGHT = 3;
// Moves the home range of 46.8 to 47.4 north to 44.4 to 43.8 south; the next shift takes 12.8 to
// 14.6 east to 168.8 to 170.6.
constexpr double MIDNIGHT_SITE_LATITUDE_SHIFT = -91.2;
constexpr double MIDNIGHT_SITE_LONGITUDE_SHIFT = 156.0;
constexpr int MIDNIGHT_SITE_UTC_OFFSET_H = 12;
constexpr int HOME_UTC_OFFSET_H = 2;
// 22:10 UTC. With up to 5400 s added, take-off is no later than 23:40, so it still falls on the
// flight's own date.
constexpr int MIDNIGHT_FLIGHT_EARLIEST_TAKEOFF = 22 * 3600 + 10 * 60;
constexpr int DAY_FLIGHT_EARLIEST_TAKEOFF = 10 * 3600 + 20 * 60;

// These four tables are read with the same index, so entries in one column belong together. Flight
// 5 uses the column of flight 1 again.
constexpr std::array<const char*, 4> PILOTS = {"Anna Example", "Ben Sample", "Carla Trial",
                                               "Dario Testa"};
constexpr std::array<const char*, 4> GLIDERS = {"Discus 2b", "ASW 28", "LS8-18", "Ventus 3"};
constexpr std::array<const char*, 4> REGISTRATIONS = {"D-KX51", "D-KX52", "OE-5123", "HB-3042"};
constexpr std::array<const char*, 4> COMPETITION_IDS = {"K5", "AX", "T3", "VM"};

// A flat plane with the home field as origin, which is why Vec{} serves as "home" below.
struct Vec {
    double x = 0, y = 0;  // metres east and north of the home field
};
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
Vec operator*(double k, Vec a) {
    return {k * a.x, k * a.y};
}
double Length(Vec a) {
    return std::hypot(a.x, a.y);
}
// A zero vector stays zero, avoiding a division by zero when there is no direction to take.
Vec Unit(Vec a) {
    const double l = Length(a);
    return l > 0 ? Vec{a.x / l, a.y / l} : Vec{};
}
// Bearings run clockwise from north, so sine gives east and cosine north: 90 degrees and 1000 m is
// about {1000, 0}.
Vec FromBearing(double degrees, double metres) {
    const double r = degrees * std::numbers::pi / 180.0;
    return {metres * std::sin(r), metres * std::cos(r)};
}

// "DDMMmmmN" / "DDDMMmmmE": degrees and thousandths of minutes.
std::string Angle(double degrees, int degreeDigits, char positive, char negative) {
    const char hemisphere = degrees < 0 ? negative : positive;
    // Rounding to whole thousandths before splitting lets a carry reach the degrees, so the
    // minutes never read 60. 47.5 becomes 2850000, which splits into 47 and 30000 and prints as
    // "4730000N".
    long thousandths = std::lround(std::fabs(degrees) * 60000.0);
    const long whole = thousandths / 60000;
    thousandths %= 60000;
    return FormatText("%0*ld%05ld%c", degreeDigits, whole, thousandths, hemisphere);
}

class Flight {
public:
    // The seed depends only on serial and number, so the same plan repeats its flight in the same
    // build. Adding or moving a Uniform() call changes everything drawn after it.
    explicit Flight(const FlightPlan& plan) : plan_(plan), rng_(plan.serial * 7919u + plan.number) {
        latitude0_ = Uniform(46.8, 47.4);
        longitude0_ = Uniform(12.8, 14.6);
        if (plan.number == MIDNIGHT_FLIGHT) {
            latitude0_ += MIDNIGHT_SITE_LATITUDE_SHIFT;
            longitude0_ += MIDNIGHT_SITE_LONGITUDE_SHIFT;
        }
        elevation_ = Uniform(300.0, 650.0);
        altitude_ = elevation_;
        wind_ = FromBearing(Uniform(0, 360), Uniform(1.5, 6.0));
        pressureOffset_ = Uniform(-40.0, 60.0);
        const double bearing = Uniform(0, 360);
        // The second turn point lies 100 to 140 degrees round from the first, which keeps the
        // triangle open.
        turnpoints_ = {FromBearing(bearing, Uniform(22000, 42000)),
                       FromBearing(bearing + Uniform(100, 140), Uniform(22000, 42000))};
    }

    GeneratedIgc Fly() {
        GeneratedIgc igc;
        // Flight numbers count from 1, table indexes from 0.
        const int index = plan_.number - 1;
        igc.year = FLIGHT_YEAR;
        igc.month = FLIGHT_MONTH;
        // Stays within 1 to 28, so the day is valid in any month; flight 29 falls on day 1 again.
        igc.day = 1 + index % 28;
        igc.pilot = PILOTS[index % PILOTS.size()];
        const std::string serialText = SerialNumberText(plan_.serial);
        igc.name = FormatText("%04d-%02d-%02d-VTM-%s-%02d.IGC", igc.year, igc.month, igc.day,
                              serialText.c_str(), plan_.number);
        // One lap of the triangle, home to home, even if CrossCountry() flies several.
        const double distance = Length(turnpoints_[0]) + Length(turnpoints_[1] - turnpoints_[0]) +
                                Length(turnpoints_[1]);
        igc.distanceMetres = static_cast<std::uint32_t>(std::lround(distance));
        igc.taskName = FormatText("Triangle %d km", static_cast<int>(distance / 1000));
        igc.waypointCount = 4;  // start, two turn points, finish
        igc.takeOffSeconds = (plan_.number == MIDNIGHT_FLIGHT ? MIDNIGHT_FLIGHT_EARLIEST_TAKEOFF
                                                              : DAY_FLIGHT_EARLIEST_TAKEOFF) +
                             static_cast<int>(Uniform(0, 5400));
        clock_ = igc.takeOffSeconds;
        text_.reserve(plan_.minimumBytes);

        // Header() assigns text_ where the later phases append, so it has to run first.
        Header(igc, serialText, index);
        Tow();
        CrossCountry();
        Land();
        // Fix() advances the clock after writing, so the last fix is one interval back. The value
        // can pass 86400 on the flight that crosses midnight.
        igc.landingSeconds = clock_ - FIX_INTERVAL_S;
        text_ += "LVTMFLIGHT ENDED, " + std::to_string(fixes_) + " FIXES\r\n";
        text_ += "LVTMBATTERY 3.9V\r\n";
        text_ += "LNAVTASK PLANNED WITH A DESKTOP PROGRAM\r\n";
        // The text is moved out, so a Flight object is good for one Fly().
        igc.text = std::move(text_);
        return igc;
    }

private:
    double Uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(rng_);
    }

    std::string Position(Vec p) const {
        // Degrees of longitude shrink with the cosine of the latitude: at 47 degrees one spans
        // about 75.9 km against 111.32 km for latitude. The home latitude is used throughout,
        // which is close enough over a few dozen kilometres.
        const double latitude = latitude0_ + p.y / METRES_PER_DEGREE;
        const double longitude =
            longitude0_ +
            p.x / (METRES_PER_DEGREE * std::cos(latitude0_ * std::numbers::pi / 180.0));
        return Angle(latitude, 2, 'N', 'S') + Angle(longitude, 3, 'E', 'W');
    }

    std::string Time() const {
        // clock_ runs on past midnight and only the printed time wraps: 86404 gives "000004".
        const int t = clock_ % 86400;
        return FormatText("%02d%02d%02d", t / 3600, t / 60 % 60, t % 60);
    }

    void Header(const GeneratedIgc& igc, const std::string& serialText, int index) {
        text_ = "AVTM" + serialText + "FLIGHT:" + std::to_string(plan_.number) + "\r\n";
        text_ += FormatText("HFDTEDATE:%02d%02d%02d,%02d\r\n", igc.day, igc.month, igc.year % 100,
                            plan_.number);
        text_ += "HFPLTPILOTINCHARGE:" + igc.pilot + "\r\n";
        text_ += "HFCM2CREW2:NIL\r\n";
        text_ += std::string("HFGTYGLIDERTYPE:") + GLIDERS[index % GLIDERS.size()] + "\r\n";
        text_ +=
            std::string("HFGIDGLIDERID:") + REGISTRATIONS[index % REGISTRATIONS.size()] + "\r\n";
        text_ += "HFDTMGPSDATUM:WGS84\r\n";
        text_ += "HFRFWFIRMWAREVERSION:1.3.0\r\n";
        text_ += "HFRHWHARDWAREVERSION:1.0\r\n";
        text_ += "HFFTYFRTYPE:VENTAMIRA,KX-5\r\n";
        text_ += "HFGPSRECEIVER:GENERIC,72CH,18000M\r\n";
        text_ += "HFPRSPRESSALTSENSOR:GENERIC,BAROMETRIC,11000M\r\n";
        text_ += "HFALGALTGPS:GEO\r\n";
        text_ += "HFALPALTPRESSURE:ISA\r\n";
        text_ += std::string("HFCIDCOMPETITIONID:") +
                 COMPETITION_IDS[index % COMPETITION_IDS.size()] + "\r\n";
        text_ += "HFCCLCOMPETITIONCLASS:CLUB\r\n";
        text_ += FormatText("HPTZNTIMEZONE:%d\r\n", plan_.number == MIDNIGHT_FLIGHT
                                                        ? MIDNIGHT_SITE_UTC_OFFSET_H
                                                        : HOME_UTC_OFFSET_H);
        // Declares the two extra fields of the B lines, columns 36 to 38 and 39 to 40. They must
        // match the %03d and %02d that end the format in Fix().
        text_ += "I023638FXA3940SIU\r\n";
        // The declared task: take-off, start, two turn points, finish, landing.
        const std::string date = FormatText("%02d%02d%02d", igc.day, igc.month, igc.year % 100);
        // The "02" counts turn points only, while waypointCount also includes start and finish.
        text_ += "C" + date + "080000" + date + "0001" + "02" + igc.taskName + "\r\n";
        const Vec home{};
        text_ += "C" + Position(home) + "TAKEOFF HOME\r\n";
        text_ += "C" + Position(home) + "START HOME\r\n";
        text_ += "C" + Position(turnpoints_[0]) + "TP1\r\n";
        text_ += "C" + Position(turnpoints_[1]) + "TP2\r\n";
        text_ += "C" + Position(home) + "FINISH HOME\r\n";
        text_ += "C" + Position(home) + "LANDING HOME\r\n";
    }

    void Fix(Vec p, double altitude) {
        // Both altitudes are held at zero or above, so the five-digit fields carry no minus sign.
        // Pressure altitude follows the GPS value less a fixed offset: with an offset of 60, 1000
        // m gives 938.5 to 941.5 before rounding.
        const double gps = std::max(altitude + Uniform(-2.0, 2.0), 0.0);
        const double pressure = std::max(gps - pressureOffset_ + Uniform(-1.5, 1.5), 0.0);
        text_ += "B" + Time() + Position(p) +
                 FormatText("A%05ld%05ld%03d%02d\r\n", std::lround(pressure), std::lround(gps),
                            static_cast<int>(Uniform(4, 25)), static_cast<int>(Uniform(7, 15)));
        ++fixes_;
        clock_ += FIX_INTERVAL_S;
    }

    void Tow() {
        const Vec heading = Unit(Vec{} - wind_);  // take off into the wind
        // Gains 12 m per fix, so the 600 m release height takes about 50 fixes, or 200 s.
        while (altitude_ < elevation_ + TOW_RELEASE_AGL) {
            Fix(position_, altitude_);
            position_ = position_ + static_cast<double>(FIX_INTERVAL_S) * (TOW_SPEED * heading);
            altitude_ += TOW_CLIMB * FIX_INTERVAL_S;
        }
        text_ += "LVTMTOW RELEASE\r\n";
    }

    void Thermal() {
        const double top = elevation_ + Uniform(1300, 2000);
        const double strength = Uniform(1.0, 3.2);
        // 24 m/s on a 75 m radius is 0.32 rad/s, a circle in just under 20 s; the sign picks left
        // or right.
        const double turn = (Uniform(0, 1) < 0.5 ? 1 : -1) * THERMAL_SPEED / THERMAL_RADIUS;
        double angle = Uniform(0, 2 * std::numbers::pi);
        // Places the centre so that the glider is already on the circle, and the track enters the
        // climb without a jump.
        Vec centre = position_ - THERMAL_RADIUS * Vec{std::cos(angle), std::sin(angle)};
        // One pilot event per flight, in the first thermal. It bears the same time as the fix that
        // follows, as the clock has not moved.
        if (!markedEvent_) {
            text_ += "E" + Time() + "PEV\r\n";
            markedEvent_ = true;
        }
        while (altitude_ < top) {
            Fix(position_, altitude_);
            angle += turn * FIX_INTERVAL_S;
            centre = centre + static_cast<double>(FIX_INTERVAL_S) * wind_;
            position_ = centre + THERMAL_RADIUS * Vec{std::cos(angle), std::sin(angle)};
            // The weakest climb is 1.0 - 0.8 = 0.2 m/s, so altitude rises at every step and the
            // loop ends.
            altitude_ += (strength + Uniform(-0.8, 0.8)) * FIX_INTERVAL_S;
        }
        nextThermal_ = Uniform(4000, 14000);
    }

    // Glides to `target`, stopping to climb when low or when a thermal comes along.
    void GlideTo(Vec target, bool finalGlide) {
        // Wind of at most 6 m/s is well below the 32 m/s cruise, so each glide step nears the
        // target. A step is at most 152 m, too short to jump across the 400 m radius.
        while (Length(target - position_) > TURNPOINT_RADIUS) {
            // Altitude that allows a straight glide home: with 30 km to go, 1000 m plus the 200 m
            // reserve above the field.
            const double needed =
                elevation_ + Length(target - position_) / GLIDE_RATIO_SAFE + ARRIVAL_RESERVE;
            const bool low = altitude_ < elevation_ + 700;
            // Below 700 m above the field it climbs in any case, even on the final glide.
            // Otherwise a thermal is taken when due, unless the final glide already has the height
            // it needs.
            if (low || (nextThermal_ <= 0 && !(finalGlide && altitude_ > needed))) Thermal();
            Fix(position_, altitude_);
            const Vec step = static_cast<double>(FIX_INTERVAL_S) *
                             (CRUISE_SPEED * Unit(target - position_) + wind_);
            position_ = position_ + step;
            nextThermal_ -= Length(step);
            altitude_ -= (CRUISE_SINK + Uniform(-0.4, 0.6)) * FIX_INTERVAL_S;
        }
    }

    void CrossCountry() {
        // The size is checked only after a whole lap, so the flight always ends at home and a
        // small minimum still gives one full triangle.
        do {
            GlideTo(turnpoints_[0], false);
            text_ += "LVTMTP1 REACHED\r\n";
            GlideTo(turnpoints_[1], false);
            text_ += "LVTMTP2 REACHED\r\n";
            GlideTo(Vec{}, true);
        } while (text_.size() < plan_.minimumBytes);
    }

    // Circuits over the field down to the ground, the landing roll, and a minute at rest.
    void Land() {
        // Starts the circuit on the bearing from the field at which the final glide ended.
        double angle = std::atan2(position_.y, position_.x);
        while (altitude_ > elevation_) {
            Fix(position_, altitude_);
            angle += CIRCUIT_SPEED / CIRCUIT_RADIUS * FIX_INTERVAL_S;
            position_ = CIRCUIT_RADIUS * Vec{std::cos(angle), std::sin(angle)};
            altitude_ -= CIRCUIT_SINK * FIX_INTERVAL_S;
        }
        // The last 10 m step may end below the field, so the roll starts from the exact elevation.
        altitude_ = elevation_;
        const Vec heading = Unit(Vec{} - position_);
        // Speeds 22, 17, 12, 7 and 2 m/s: five fixes over 240 m, heading for the middle of the
        // field.
        for (double speed = 22; speed > 0; speed -= 5) {
            Fix(position_, altitude_);
            position_ = position_ + static_cast<double>(FIX_INTERVAL_S) * (speed * heading);
        }
        for (int i = 0; i < 15; ++i) Fix(position_, altitude_);
    }

    // Held by reference, so the plan must outlive the Flight; GenerateIgcFlight() uses the object
    // within a single expression.
    const FlightPlan& plan_;
    std::mt19937 rng_;
    // pressureOffset_ is how far GPS altitude reads above pressure altitude, fixed for the whole
    // flight.
    double latitude0_, longitude0_, elevation_, pressureOffset_;
    Vec wind_;
    std::array<Vec, 2> turnpoints_;
    Vec position_{};
    double altitude_ = 0;
    // Metres of glide left until the next thermal is due; Thermal() draws it anew after each
    // climb.
    double nextThermal_ = 0;
    bool markedEvent_ = false;
    // Seconds since 00:00 UTC on the take-off day, not wrapped at midnight.
    int clock_ = 0;
    long fixes_ = 0;
    std::string text_;
};

}  // namespace

GeneratedIgc GenerateIgcFlight(const FlightPlan& plan) {
    return Flight(plan).Fly();
}

GeneratedIgc GenerateSealedFlight(const FlightPlan& plan) {
    GeneratedIgc igc = GenerateIgcFlight(plan);
    // When sealing gives no result, the text stays as generated.
    if (auto sealed = SealIgcTextForSerial(igc.text, plan.serial)) igc.text = std::move(*sealed);
    return igc;
}

SimFlight SealedSimFlight(const FlightPlan& plan) {
    GeneratedIgc igc = GenerateSealedFlight(plan);
    SimFlight flight;
    flight.name = igc.name;
    flight.bytes.assign(igc.text.begin(), igc.text.end());
    flight.year = igc.year;
    flight.month = igc.month;
    flight.day = igc.day;
    // 88200 s, half past midnight, becomes 1800 and so 00:30:00. The date stays that of take-off,
    // whose time needs no wrap.
    const int landing = igc.landingSeconds % 86400;  // the file list holds a time of day
    flight.takeOffHour = igc.takeOffSeconds / 3600;
    flight.takeOffMinute = igc.takeOffSeconds / 60 % 60;
    flight.takeOffSecond = igc.takeOffSeconds % 60;
    flight.landingHour = landing / 3600;
    flight.landingMinute = landing / 60 % 60;
    flight.landingSecond = landing % 60;
    flight.pilot = igc.pilot;
    flight.taskName = igc.taskName;
    flight.waypointCount = static_cast<std::uint8_t>(igc.waypointCount);
    flight.distanceMetres = igc.distanceMetres;
    return flight;
}

void SealSimFlight(SimFlight& flight, std::uint32_t serial) {
    // The view reads the flight's own bytes, so they are replaced only after sealing has returned;
    // without a result they stay unchanged.
    const std::string_view text(reinterpret_cast<const char*>(flight.bytes.data()),
                                flight.bytes.size());
    if (auto sealed = SealIgcTextForSerial(text, serial)) {
        flight.bytes.assign(sealed->begin(), sealed->end());
    }
}
