#pragma once
// What the declaration page does to its record: taking a task from the task list, clearing the
// task or the header, copying the header of the other declaration, and the header texts and
// date as the page's fields show and store them.

#include <array>
#include <optional>
#include <string>

#include "core/records/declaration.h"

// The header texts in the page's order, with the page's text limits.
enum HeaderField : int {
    HEADER_PILOT,
    HEADER_CO_PILOT,
    HEADER_GLIDER_TYPE,
    HEADER_REGISTRATION,
    HEADER_CLASS,
    HEADER_COMP_ID,
    HEADER_TASK_NAME,
    HEADER_FIELD_COUNT,
};
inline constexpr std::array<int, HEADER_FIELD_COUNT> HEADER_TEXT_LIMITS = {30, 30, 20, 12,
                                                                           20, 4,  30};
using HeaderTexts = std::array<std::string, HEADER_FIELD_COUNT>;

// The header bytes that the copy from the other declaration takes: pilot to task name.
inline constexpr std::size_t COPIED_HEADER_BYTES = 202;

struct CalendarDate {
    int year;
    int month;
    int day;
};

// Points, count and name of `task`, with default zones when it has none; the rest of the
// header stays.
void SelectTask(sDecl& decl, const sDecl& task);
// No points, then the default ones: four empty turn points.
void ClearTask(sDecl& decl);
// Every byte before the point slots but the turn-point count.
void ClearHeader(sDecl& decl);
// Pilot, co-pilot, glider, competition id and class, and the task name of `from`.
void CopyHeader(sDecl& to, const sDecl& from);

// Latin-1 texts, each read up to its field's width.
HeaderTexts ReadHeaderTexts(const sDecl& decl);
// Each text cut to its field's width.
void StoreHeaderTexts(sDecl& decl, const HeaderTexts& texts);

// "%04d-%02d-%02d" of the stored date, the year taken as years since 2000.
std::string DeclarationDateText(const sDecl& decl);
// The day the date picker shows: the stored date, a year up to 2000 counted from 2000 and a
// larger one taken as a full year; none (the picker shows today) without a year or for a
// date that does not exist.
std::optional<CalendarDate> DeclarationPickerDate(const sDecl& decl);
// Stores the picked day, the year as years since 2000.
void StoreDeclarationDate(sDecl& decl, const CalendarDate& date);
