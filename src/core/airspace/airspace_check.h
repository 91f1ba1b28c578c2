#pragma once
// The airspace part's front door: OpenAir files read (openair.h) and flights checked against them.
//
// Horizontally a fix is inside when it lies within the boundary on the sphere: the boundary's
// points are taken as given (latitude and longitude on WGS84) and joined by great circles; the
// test is exact for that polygon (a gnomonic projection centred on the airspace keeps great
// circles straight). Distances to the boundary are measured on the sphere whose radius is the
// ellipsoid's mean radius of curvature at the airspace's middle, within about 0.2 %.
//
// Vertically, as the contests check: flight levels against the pressure altitude (the IGC file's
// pressure altitude is the standard atmosphere's; a flight without one, all zero, is checked with
// its GNSS altitude), heights above mean sea level against the GNSS altitude. A limit above the
// ground needs the terrain, which is not known: such an airspace is reported when the flight
// enters it horizontally and is between its other limits, marked AGL_NOT_CHECKED, and never
// counts as an infringement. GND and SFC are met by every fix.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/airspace/openair.h"
#include "core/flights/igc_flight.h"

inline constexpr const char* AGL_NOT_CHECKED = "above ground: not checked without terrain";

// How near a flight may come to an airspace before it is told of it.
struct AirspaceMargin {
    double horizontalMetres = 100;
    double verticalMetres = 30;
};

// The fix deepest inside: the one furthest from the nearest way out, whether sideways, down
// through the floor or up through the ceiling.
struct DeepestPoint {
    std::size_t fix = 0;                       // index in the flight's fixes
    double insideMetres = 0;                   // horizontally, to the boundary
    std::optional<double> aboveFloorMetres;    // none: the floor is the ground, or not checked
    std::optional<double> belowCeilingMetres;  // none: unlimited, or not checked
};

struct Infringement {
    std::size_t airspace = 0;  // index in the checker's airspaces
    std::size_t entryFix = 0;  // the first fix inside
    std::size_t exitFix = 0;   // the last fix inside
    DeepestPoint deepest;
    // False when a limit above the ground could not be checked (AGL_NOT_CHECKED).
    bool heightChecked = true;
};

// A pass within the margin that never went in: its closest fix.
struct NearMiss {
    std::size_t airspace = 0;
    std::size_t fix = 0;
    double horizontalMetres = 0;  // outside the boundary; 0 above or below the airspace
    double verticalMetres = 0;    // below the floor or above the ceiling; 0 beside it
};

struct AirspaceReport {
    std::vector<Infringement> infringements;  // by entry, height checked or not
    std::vector<NearMiss> nearMisses;         // by time
    bool pressureFromGnss = false;  // the flight has no pressure altitude: FL limits used GNSS
};

class AirspaceChecker {
public:
    AirspaceChecker(std::vector<Airspace> airspaces, AirspaceMargin margin);
    ~AirspaceChecker();
    AirspaceChecker(const AirspaceChecker&) = delete;
    AirspaceChecker& operator=(const AirspaceChecker&) = delete;

    const std::vector<Airspace>& Airspaces() const { return airspaces_; }
    // Every valid fix against every airspace; fixes marked not valid are passed over.
    AirspaceReport Check(const IgcFlight& flight) const;

private:
    struct Shape;
    struct Grid;
    std::vector<Airspace> airspaces_;
    AirspaceMargin margin_;
    std::vector<Shape> shapes_;
    std::unique_ptr<Grid> grid_;
};
