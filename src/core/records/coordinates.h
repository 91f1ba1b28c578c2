#pragma once
// Coordinate texts: the display form shown everywhere, the CUP file form and the waypoint
// editor's masked form. Texts are Latin-1 bytes; the degree sign is the byte 0xB0.

#include <string>
#include <string_view>

inline constexpr char DEGREE_SIGN = '\xB0';

// "DD°MM.mmmm'N" / "DDD°MM.mmmm'E", worked out in single precision. Minutes that round to
// 60.0000 are shown as such; they never carry into the degrees.
std::string FormatLatitude(float degrees);
std::string FormatLongitude(float degrees);

// A coordinate read from a text, or why the text holds no possible one.
struct ParsedCoordinate {
    float degrees = 0.0f;
    std::string_view problem;  // empty when the text holds a coordinate
};

// The CUP form DDMM.mmmH / DDDMM.mmmH, blanks around it allowed; "S" / "W" makes the value
// negative. A text of 20 characters or more, one without its degree digits, minutes or
// hemisphere letter, minutes of 60 or more, or a value beyond 90 (180) degrees has a problem.
ParsedCoordinate ParseCupLatitude(std::string_view text);
ParsedCoordinate ParseCupLongitude(std::string_view text);

// The waypoint editor's text without the mask's fixed characters: DDMMmmmmH / DDDMMmmmmH, every
// position filled. Its problems are those of the CUP form.
ParsedCoordinate ParseLatitudeText(std::string_view text);
ParsedCoordinate ParseLongitudeText(std::string_view text);
