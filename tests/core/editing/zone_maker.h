#pragma once
// A zone from its field values, for tests that build many.

#include "core/records/declaration.h"

inline sObsZone Zone(std::uint32_t style, std::uint32_t r1, std::uint32_t a1, std::uint32_t r2 = 0,
                     std::uint32_t a2 = 0, bool line = false, std::uint32_t a12 = 0) {
    sObsZone z{};
    z.SetStyle(style);
    z.SetR1(r1);
    z.SetA1(a1);
    z.SetR2(r2);
    z.SetA2(a2);
    z.SetLineOnly(line);
    z.SetA12(a12);
    return z;
}
