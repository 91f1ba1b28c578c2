/*
 * Writes a recorder's number as fixed-width base-36 text.
 */
#include "core/link/messages.h"

std::string SerialNumberText(std::uint32_t serial) {
    constexpr std::uint32_t LARGEST = 36 * 36 * 36 - 1;
    if (serial > LARGEST) return "???";
    static constexpr char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text(3, '0');
    // Lowest digit first, from the right: 37 gives "011".
    for (int i = 2; i >= 0; --i) {
        text[i] = DIGITS[serial % 36];
        serial /= 36;
    }
    return text;
}
