#pragma once
// The flight computer's XML task file (.tsk): a task type and settings on the root, then its
// points in order, each a waypoint with a location and an observation zone. Lengths are metres,
// angles degrees, coordinates decimal degrees.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// More points than any task the recorder can fly; a longer list is refused before it is read.
inline constexpr std::size_t TSK_POINT_LIMIT = 64;

// An "ObservationZone" element: its type and its numeric attributes in the file's order.
struct TskZone {
    std::string type;  // "Line", "Cylinder", "Sector", "Keyhole", ...
    std::vector<std::pair<std::string, double>> values;

    std::optional<double> Value(std::string_view name) const;
};

struct TskPoint {
    std::string type;  // "Start", "Turn", "Area", "Finish" or "OptionalStart"
    // Texts are Latin-1 (the file's UTF-8 converted).
    std::string name;
    std::string id;
    std::string comment;
    double altitude = 0.0;  // metres
    double latitude = 0.0;
    double longitude = 0.0;
    std::optional<TskZone> zone;
};

struct TskTask {
    std::string type;  // "RT", "AAT", "FAIGeneral", ...
    // The root's other attributes (heights, times, rules) as written.
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<TskPoint> points;
};

struct TskReadResult {
    TskTask task;
    std::string problem;  // why the text is no usable task file; empty when it is one
};

// Reads a task file's text, UTF-8 (bytes that are not UTF-8 kept) or UTF-16/32 with a byte-order
// mark. A text that is no XML, has no "Task" root, holds more than TSK_POINT_LIMIT points or a
// point without a waypoint name or a location is refused; so is a point with a number that is no
// decimal number ("47,5", "0x2f", "1e3"), a radial or angle beyond 360°, a negative length, or a
// zone without the length, radius or radials its type needs.
TskReadResult ParseTskText(std::string_view text);

// Our own text of a task file: UTF-8, two-space indentation, LF line ends.
std::string TskFileText(const TskTask& task);
