/*
 * Converts the column widths between an array of integers and one byte value per list in the
 * profile. Reading and writing use the same group, list names and byte order, so a written array
 * reads back unchanged. Each function closes the group it opens, leaving the caller's QSettings at
 * its former level.
 */
#include "gui/app/column_widths.h"

#include <QByteArray>
#include <QSettings>
#include <algorithm>

namespace {

constexpr int WIDTH_BYTES = 4;
constexpr int COLUMN_VALUE_BYTES = MAX_LIST_COLUMNS * WIDTH_BYTES;

}  // namespace

ColumnWidths ReadColumnWidths(QSettings& profile) {
    ColumnWidths widths{};
    profile.beginGroup(QLatin1String(COLUMN_WIDTHS_GROUP));
    for (int list = 0; list < COLUMN_LIST_COUNT; ++list) {
        const QByteArray bytes =
            profile.value(QLatin1String(COLUMN_LIST_NAMES[list])).toByteArray();
        // Whole widths only, and no more than fit the array: 10 bytes give 2 columns, the other 2
        // bytes are ignored.
        const int columns = int(std::min<qsizetype>(bytes.size(), COLUMN_VALUE_BYTES) / WIDTH_BYTES);
        for (int c = 0; c < columns; ++c) {
            const auto* b =
                reinterpret_cast<const std::uint8_t*>(bytes.constData()) + WIDTH_BYTES * c;
            // Widened to unsigned before shifting, since a top byte of 128 or more would overflow
            // a signed int.
            widths[list][c] =
                std::int32_t(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 |
                             std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24);
        }
    }
    profile.endGroup();
    return widths;
}

void WriteColumnWidths(QSettings& profile, const ColumnWidths& widths) {
    profile.beginGroup(QLatin1String(COLUMN_WIDTHS_GROUP));
    for (int list = 0; list < COLUMN_LIST_COUNT; ++list) {
        QByteArray bytes(COLUMN_VALUE_BYTES, '\0');
        for (int c = 0; c < MAX_LIST_COLUMNS; ++c) {
            // Width 300 is stored as the bytes 44, 1, 0, 0.
            const auto v = std::uint32_t(widths[list][c]);
            for (int k = 0; k < WIDTH_BYTES; ++k)
                bytes[WIDTH_BYTES * c + k] = char((v >> (8 * k)) & 0xFF);
        }
        profile.setValue(QLatin1String(COLUMN_LIST_NAMES[list]), bytes);
    }
    profile.endGroup();
    profile.sync();
}
