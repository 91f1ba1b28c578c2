/*
 * Edits a declaration record in place for its page. Header texts are reached by byte offset
 * through one table indexed by HeaderField, so reading and storing share the same order and
 * widths. Taking or clearing a task ends in ApplyDefaultZones, which needs the new points and
 * count to be in place already.
 */
#include "core/editing/declaration_edits.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>

#include "core/common/field_text.h"
#include "core/common/format_text.h"
#include "core/editing/point_actions.h"

namespace {

constexpr int YEAR_BASE = 2000;

// Where each header text lies in the record, in HeaderField order.
struct FieldPlace {
    std::size_t offset;
    std::size_t width;
};
constexpr std::array<FieldPlace, HEADER_FIELD_COUNT> HEADER_PLACES = {{
    {offsetof(sDecl, pilotName), sizeof(sDecl::pilotName)},
    {offsetof(sDecl, coPilotName), sizeof(sDecl::coPilotName)},
    {offsetof(sDecl, gliderType), sizeof(sDecl::gliderType)},
    {offsetof(sDecl, gliderId), sizeof(sDecl::gliderId)},
    {offsetof(sDecl, compClass), sizeof(sDecl::compClass)},
    {offsetof(sDecl, compId), sizeof(sDecl::compId)},
    {offsetof(sDecl, taskName), sizeof(sDecl::taskName)},
}};

}  // namespace

void SelectTask(sDecl& decl, const sDecl& task) {
    std::copy(task.points, task.points + MAX_DECL_POINTS, decl.points);
    decl.count = task.count;
    std::memcpy(decl.taskName, task.taskName, sizeof decl.taskName);
    // Does nothing if a used slot of the task already has a zone style, so a task's own zones
    // survive.
    ApplyDefaultZones(decl);
}

void ClearTask(sDecl& decl) {
    std::fill(decl.points, decl.points + MAX_DECL_POINTS, sTaskPoint{});
    // A count of 0 is what makes ApplyDefaultZones set up its four turn points.
    decl.count = 0;
    ApplyDefaultZones(decl);
}

void ClearHeader(sDecl& decl) {
    // The count lies inside the cleared bytes, yet it decides which slots are finish and landing,
    // so it is carried over the memset.
    const std::uint16_t count = decl.count;
    std::memset(&decl, 0, offsetof(sDecl, points));
    decl.count = count;
}

void CopyHeader(sDecl& to, const sDecl& from) {
    // Ties the byte count to the record's layout: a field moved or resized before this offset
    // stops the build instead of copying the wrong bytes.
    static_assert(COPIED_HEADER_BYTES == offsetof(sDecl, reserved202));
    std::memcpy(&to, &from, COPIED_HEADER_BYTES);
}

HeaderTexts ReadHeaderTexts(const sDecl& decl) {
    HeaderTexts texts;
    const auto* bytes = reinterpret_cast<const char*>(&decl);
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = FieldText(bytes + HEADER_PLACES[i].offset, HEADER_PLACES[i].width);
    return texts;
}

void StoreHeaderTexts(sDecl& decl, const HeaderTexts& texts) {
    auto* bytes = reinterpret_cast<char*>(&decl);
    for (std::size_t i = 0; i < texts.size(); ++i)
        SetFieldText(bytes + HEADER_PLACES[i].offset, HEADER_PLACES[i].width, texts[i]);
}

std::string DeclarationDateText(const sDecl& decl) {
    return FormatText("%04d-%02d-%02d", decl.year + YEAR_BASE, decl.month, decl.day);
}

std::optional<CalendarDate> DeclarationPickerDate(const sDecl& decl) {
    if (decl.year == 0) return std::nullopt;
    // 24 becomes 2024, while a stored 2024 stays as it is.
    const int year = decl.year <= YEAR_BASE ? decl.year + YEAR_BASE : decl.year;
    const std::chrono::year_month_day day{std::chrono::year(year), std::chrono::month(decl.month),
                                          std::chrono::day(decl.day)};
    // Rejects a month or day of 0 and days such as 30 February.
    if (!day.ok()) return std::nullopt;
    return CalendarDate{year, decl.month, decl.day};
}

void StoreDeclarationDate(sDecl& decl, const CalendarDate& date) {
    // 2024 is stored as 24, which DeclarationPickerDate turns back into 2024.
    decl.year = static_cast<std::uint16_t>(date.year - YEAR_BASE);
    decl.month = static_cast<std::uint8_t>(date.month);
    decl.day = static_cast<std::uint8_t>(date.day);
}
