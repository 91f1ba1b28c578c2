#pragma once
// The evidence a flight gives for the FAI gliding badges: Silver, Gold and Diamond legs, each
// with a verdict and its reasons. The program gives evidence, not the badge: an official
// observer still checks the recorder's approval, its calibration and the pilot.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/flights/igc_flight.h"

inline constexpr std::int32_t BADGE_DURATION_S = 5 * 3600;
inline constexpr double SILVER_DISTANCE_M = 50000;
inline constexpr double GOLD_DISTANCE_M = 300000;
inline constexpr double DIAMOND_DISTANCE_M = 500000;
inline constexpr double DIAMOND_GOAL_M = 300000;
inline constexpr std::int32_t SILVER_GAIN_M = 1000;
inline constexpr std::int32_t GOLD_GAIN_M = 3000;
inline constexpr std::int32_t DIAMOND_GAIN_M = 5000;
// Loss of height: up to this distance the loss may be 1 % of it; beyond, a loss over
// BADGE_FREE_LOSS_M (pressure altitude) takes 100 times the excess off the distance.
inline constexpr double BADGE_ONE_PERCENT_LIMIT_M = 100000;
inline constexpr double BADGE_FREE_LOSS_M = 1000;
inline constexpr double BADGE_LOSS_PENALTY = 100;
// A turn point's 500 m cylinder takes this off each leg it ends.
inline constexpr double BADGE_CYLINDER_RADIUS_M = 500;
// An engine run that begins this soon after take-off is the self-launch: the flight counts from
// the engine's stop.
inline constexpr std::int32_t SELF_LAUNCH_WINDOW_S = 10 * 60;

struct BadgeLeg {
    std::string name;  // "Silver distance", "Diamond goal", ...
    bool achieved = false;
    std::string figure;  // what was flown: "5:12:30", "1234 m", "52.34 km"
    std::vector<std::string> reasons;
};

struct BadgeReport {
    std::vector<BadgeLeg> legs;  // Silver, Gold, then Diamond legs
    // What the observer must still check, whatever the verdicts.
    std::vector<std::string> observerChecks;
};

// `sealValid`: the file's electronic seal was checked and holds; without it no leg is achieved.
BadgeReport CheckBadges(const IgcFlight& flight, bool sealValid);
