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

// The CUP form DDMM.mmmH / DDDMM.mmmH; a last character "S" / "W" makes the value negative.
// A text that is empty, 20 characters or longer, or does not start (after blanks and tabs)
// with its degree digits gives 0.
float ParseCupLatitude(std::string_view text);
float ParseCupLongitude(std::string_view text);

// The waypoint editor's text without the mask's fixed characters: DDMMmmmmH / DDDMMmmmmH.
// Texts that do not start with the degree digits give 0.
float ParseLatitudeText(std::string_view text);
float ParseLongitudeText(std::string_view text);
