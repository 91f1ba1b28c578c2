/*
 * Compares a record that was sent with the one read back and words the outcome for the user.
 * Tables of byte ranges drive one shared comparison, which collects the names of the fields that
 * differ in table order. ReadBackText then turns such a list, or its absence, into one sentence.
 */
#include "core/records/read_back.h"

#include <cstddef>
#include <cstring>

#include "core/common/format_text.h"

namespace {

struct Field {
    const char* name;
    std::size_t offset;
    std::size_t size;
};

// Compares raw bytes, so texts that differ only after their terminator count as different, and so
// do the floats 0.0 and -0.0. `name` is separate from field.name because point fields get their
// slot's name in front.
void Compare(const void* sent, const void* readBack, const Field& field, const std::string& name,
             std::vector<std::string>& out) {
    if (std::memcmp(static_cast<const char*>(sent) + field.offset,
                    static_cast<const char*>(readBack) + field.offset, field.size) != 0)
        out.push_back(name);
}

// Takes offset and size from the member itself, so a row follows layout changes. It cannot
// describe a bit-field.
#define VTM_FIELD(type, name, member) \
    { name, offsetof(type, member), sizeof(type::member) }

// The pilot's names of the points of a task with `count` turn points.
std::string SlotName(std::size_t slot, std::size_t count) {
    if (slot == 0) return "take-off";
    if (slot == 1) return "start";
    // With a count of 2, slots 2 and 3 are TP1 and TP2, slot 4 is the finish, slot 5 the landing
    // and slot 6 "point 6". With a count of 0 the finish is slot 2.
    if (slot <= count + 1) return FormatText("TP%zu", slot - 1);
    if (slot == count + 2) return "finish";
    if (slot == count + 3) return "landing";
    return FormatText("point %zu", slot);
}

}  // namespace

std::vector<std::string> DeclarationDifferences(const sDecl& sent, const sDecl& readBack) {
    // Reserved bytes have no row, so a difference there goes unreported. The date row spans day,
    // month and year as one field: 208 - 204 = 4 bytes.
    static constexpr Field HEADER[] = {
        VTM_FIELD(sDecl, "pilot name", pilotName),
        VTM_FIELD(sDecl, "co-pilot name", coPilotName),
        VTM_FIELD(sDecl, "glider type", gliderType),
        VTM_FIELD(sDecl, "registration", gliderId),
        VTM_FIELD(sDecl, "competition id", compId),
        VTM_FIELD(sDecl, "class", compClass),
        VTM_FIELD(sDecl, "task name", taskName),
        {"date", offsetof(sDecl, day), offsetof(sDecl, reserved208) - offsetof(sDecl, day)},
        VTM_FIELD(sDecl, "turn point count", count),
    };
    static constexpr Field POINT[] = {
        {"position", offsetof(sTaskPoint, longitude), offsetof(sTaskPoint, name)},
        VTM_FIELD(sTaskPoint, "name", name),
        VTM_FIELD(sTaskPoint, "zone", zone),
    };
    std::vector<std::string> out;
    for (const Field& field : HEADER) Compare(&sent, &readBack, field, field.name, out);
    // Slots past the landing are compared too, up to slot 15. Names follow the sent count, so a
    // count that reads back different does not rename the points.
    for (std::size_t slot = 0; slot < MAX_DECL_POINTS; ++slot) {
        const std::string point = SlotName(slot, sent.count);
        for (const Field& field : POINT)
            Compare(&sent.points[slot], &readBack.points[slot], field, point + ' ' + field.name,
                    out);
    }
    return out;
}

std::vector<std::string> SettingsDifferences(const VtmConfig& sent, const VtmConfig& readBack) {
    // Only members listed here are compared; a new setting needs its own row to be verified.
    static constexpr Field FIELDS[] = {
        VTM_FIELD(VtmConfig, "start ground speed", startGroundSpeed),
        VTM_FIELD(VtmConfig, "start vertical speed", startVerticalSpeed),
        VTM_FIELD(VtmConfig, "start time", startTimeSec),
        VTM_FIELD(VtmConfig, "stop ground speed", stopGroundSpeed),
        VTM_FIELD(VtmConfig, "stop minimum height", stopMinimumHeight),
        VTM_FIELD(VtmConfig, "stop time", stopTimeSec),
        VTM_FIELD(VtmConfig, "sampling rate", samplingRate),
        VTM_FIELD(VtmConfig, "sampling rate near a waypoint", samplingRateNearWpt),
        VTM_FIELD(VtmConfig, "NMEA output", nmeaOut),
        VTM_FIELD(VtmConfig, "NMEA baud rate", nmeaBaudRate),
        VTM_FIELD(VtmConfig, "NMEA sentences", nmeaGpsSentences),
        VTM_FIELD(VtmConfig, "Bluetooth", bluetoothEnabled),
        VTM_FIELD(VtmConfig, "Bluetooth baud rate", bluetoothBaudRate),
        VTM_FIELD(VtmConfig, "Bluetooth sentences", bluetoothGpsSentences),
        VTM_FIELD(VtmConfig, "PDA power", pdaPowerEnabled),
        VTM_FIELD(VtmConfig, "PDA cut-off voltage", pdaVCutOff),
        VTM_FIELD(VtmConfig, "PDA blink voltage", pdaVBlinkStart),
        VTM_FIELD(VtmConfig, "beeps", beepsFlag),
        VTM_FIELD(VtmConfig, "IGC acceleration", igcAccel),
        VTM_FIELD(VtmConfig, "IGC days to copy", igcDaysCopy),
    };
    std::vector<std::string> out;
    for (const Field& field : FIELDS) Compare(&sent, &readBack, field, field.name, out);
    return out;
}

std::string ReadBackText(const std::string& what,
                         const std::optional<std::vector<std::string>>& differences) {
    // No value means there was nothing to compare, unlike an empty list, which means every
    // compared field matched. This test must come first, since the lines below dereference the
    // optional.
    if (!differences) return what + " uploaded, not verified";
    if (differences->empty()) return what + " uploaded and verified";
    std::string text = what + " uploaded, but reads back different:";
    // "Task A" with "date" and "TP1 zone" ends in "different: date, TP1 zone".
    for (std::size_t i = 0; i < differences->size(); ++i)
        text += (i == 0 ? " " : ", ") + (*differences)[i];
    return text;
}
