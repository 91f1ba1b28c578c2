/*
 * Maps the settings record to and from an XML file through tables that tie each attribute to a
 * byte offset, a storage kind and a range. Reading, both checks and writing walk the same GROUPS
 * table in its order, so a field added there takes part in all four. ReadSettingsFile is lenient
 * and stores what it finds; SettingsFileProblem tests the structure and SettingsFileValueProblems
 * the values, both on the text alone. Reserved bytes are in no table and so never pass through the
 * file.
 */
#include "core/records/vtm_config.h"

#include "core/common/field_text.h"
#include "core/files/atomic_file.h"
#include "core/records/xml_document.h"

#include <cstring>
#include <span>
#include <string_view>

namespace {

// Selects the type with which Load and Store copy a field. It has to match the member at the
// offset: a wider kind would reach into the neighbouring fields.
enum class FieldKind { U8, U16, U32, F32 };

struct SettingsField {
    std::string_view attribute;
    std::size_t offset;
    FieldKind kind;
    ValueRange range;  // within the field's width, narrower where the value's meaning is
};

// The range for flags and bytes without a narrower rule: it refuses only what a byte cannot hold.
constexpr ValueRange BYTE{0, 255};
constexpr ValueRange ON_OFF{0, 1};
constexpr ValueRange SPEED{0, 255, true, "km/h"};
constexpr ValueRange CLIMB{0, 255, true, "m/s"};
constexpr ValueRange SHORT_TIME{0, 255, true, "s"};
constexpr ValueRange LONG_TIME{0, 65535, true, "s"};
constexpr ValueRange HEIGHT{0, 65535, true, "m"};
// A fix every 0 s means nothing.
constexpr ValueRange FIX_INTERVAL{1, 255, true, "s"};
constexpr ValueRange FILE_COUNT{0, 255, true, "files"};
// "%d" of the field in the file: rates up to the largest int read back as written.
constexpr ValueRange BAUD_RATE{0, 2147483647, true, "bit/s"};
constexpr ValueRange SUPPLY_VOLTAGE{0, 100, false, "V"};

struct SettingsGroup {
    std::string_view element;
    std::span<const SettingsField> fields;
};

constexpr SettingsField SAMPLING[] = {
    {"SamplingRate", offsetof(VtmConfig, samplingRate), FieldKind::U8, FIX_INTERVAL},
    {"SamplingRateNearWPT", offsetof(VtmConfig, samplingRateNearWpt), FieldKind::U8, FIX_INTERVAL},
};
// The attribute strings are the file's keys, for reading and writing alike. "VericalSpeed" has to
// keep this spelling, or SettingsFileProblem would report files written with it as lacking the
// attribute.
constexpr SettingsField START[] = {
    {"GroundSpeed", offsetof(VtmConfig, startGroundSpeed), FieldKind::U8, SPEED},
    {"VericalSpeed", offsetof(VtmConfig, startVerticalSpeed), FieldKind::U8, CLIMB},
    {"StartConditionsTimeSec", offsetof(VtmConfig, startTimeSec), FieldKind::U8, SHORT_TIME},
};
// GroundSpeed is also an attribute of the start group; only the element it stands in tells the two
// apart.
constexpr SettingsField STOP[] = {
    {"GroundSpeed", offsetof(VtmConfig, stopGroundSpeed), FieldKind::U8, SPEED},
    {"MinimumHeight", offsetof(VtmConfig, stopMinimumHeight), FieldKind::U16, HEIGHT},
    {"StopConditionsTimeSec", offsetof(VtmConfig, stopTimeSec), FieldKind::U16, LONG_TIME},
};
constexpr SettingsField BLUETOOTH[] = {
    {"Enabled", offsetof(VtmConfig, bluetoothEnabled), FieldKind::U8, ON_OFF},
    {"BluetoothBaudRate", offsetof(VtmConfig, bluetoothBaudRate), FieldKind::U32, BAUD_RATE},
    {"GPS_sentences", offsetof(VtmConfig, bluetoothGpsSentences), FieldKind::U8, BYTE},
};
constexpr SettingsField CONNECTION[] = {
    {"NmeaOut", offsetof(VtmConfig, nmeaOut), FieldKind::U8, ON_OFF},
    {"BaudRate", offsetof(VtmConfig, nmeaBaudRate), FieldKind::U32, BAUD_RATE},
    {"GPS_sentences", offsetof(VtmConfig, nmeaGpsSentences), FieldKind::U8, BYTE},
};
// Enabled takes a whole byte here, while the Bluetooth group's Enabled takes 0 or 1 only.
constexpr SettingsField PDA_POWER[] = {
    {"Enabled", offsetof(VtmConfig, pdaPowerEnabled), FieldKind::U8, BYTE},
    {"VCutOff", offsetof(VtmConfig, pdaVCutOff), FieldKind::F32, SUPPLY_VOLTAGE},
    {"VBlinkStart", offsetof(VtmConfig, pdaVBlinkStart), FieldKind::F32, SUPPLY_VOLTAGE},
};
constexpr SettingsField BEEPS[] = {
    {"BeepsFlag", offsetof(VtmConfig, beepsFlag), FieldKind::U8, BYTE},
};
constexpr SettingsField IGC[] = {
    {"Accel", offsetof(VtmConfig, igcAccel), FieldKind::U8, BYTE},
    {"IGC_days_copy", offsetof(VtmConfig, igcDaysCopy), FieldKind::U8, FILE_COUNT},
};

// In file order; the last group is optional when reading.
constexpr SettingsGroup GROUPS[] = {
    {"Sampling", SAMPLING},
    {"Recording_start_conditions", START},
    {"Recording_stop_conditions", STOP},
    {"Bluetooth", BLUETOOTH},
    {"Connection", CONNECTION},
    {"PDA_power", PDA_POWER},
    {"Beeps", BEEPS},
    {"IGC", IGC},
};
// Compared by name in the reader and in SettingsFileProblem, so it has to equal the element string
// in GROUPS.
constexpr std::string_view OPTIONAL_GROUP = "IGC";

// Copies the bytes with memcpy, since the field's type is known only from the table. T has to be
// as wide as the field: stopMinimumHeight is read as two bytes from offset 4.
template <typename T>
T Load(const VtmConfig& config, std::size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&config) + offset, sizeof value);
    return value;
}

template <typename T>
void Store(VtmConfig& config, std::size_t offset, T value) {
    std::memcpy(reinterpret_cast<unsigned char*>(&config) + offset, &value, sizeof value);
}

std::string FieldValueText(const VtmConfig& config, const SettingsField& field) {
    switch (field.kind) {
        case FieldKind::U8:
            return FormatInt(Load<std::uint8_t>(config, field.offset));
        case FieldKind::U16:
            return FormatInt(Load<std::uint16_t>(config, field.offset));
        case FieldKind::U32:
            // Written as a signed number, so a rate above 2147483647 comes out negative:
            // 4294967295 gives "-1", which BAUD_RATE then refuses.
            return FormatInt(static_cast<std::int32_t>(Load<std::uint32_t>(config, field.offset)));
        case FieldKind::F32:
            return FormatFixed6(Load<float>(config, field.offset));
    }
    return {};
}

// Values are not range-checked: integers keep their value modulo the field's width.
void SetFieldFromText(VtmConfig& config, const SettingsField& field, std::string_view text) {
    // Parsed for every kind, though F32 parses the text again as a real number. The casts below
    // wrap: 300 stored as U8 becomes 44, and 70000 stored as U16 becomes 4464.
    const std::int64_t number = ParseDecimalInteger(text);
    switch (field.kind) {
        case FieldKind::U8:
            Store(config, field.offset, static_cast<std::uint8_t>(number));
            break;
        case FieldKind::U16:
            Store(config, field.offset, static_cast<std::uint16_t>(number));
            break;
        case FieldKind::U32:
            Store(config, field.offset, static_cast<std::uint32_t>(number));
            break;
        case FieldKind::F32:
            Store(config, field.offset, static_cast<float>(ParseDecimalReal(text)));
            break;
    }
}

}  // namespace

// The offset has to be that of a field's first byte; 5, inside stopMinimumHeight, gets BYTE like a
// reserved byte. The reference points into constant tables and stays valid for the whole run.
const ValueRange& SettingsFieldRange(std::size_t offset) {
    for (const SettingsGroup& group : GROUPS)
        for (const SettingsField& field : group.fields)
            if (field.offset == offset) return field.range;
    // Reserved bytes: whatever the recorder put there.
    return BYTE;
}

VtmConfig NewVtmConfig() {
    // Zeroes the whole record, reserved bytes included. Fields not set below, such as beepsFlag
    // and nmeaOut, therefore start at 0.
    VtmConfig config{};
    config.startGroundSpeed = 25;
    config.startVerticalSpeed = 1;
    config.startTimeSec = 5;
    config.stopGroundSpeed = 5;
    config.stopMinimumHeight = 500;
    config.stopTimeSec = 300;
    // Both sampling rates need a value here, as the zero they start with lies outside
    // FIX_INTERVAL.
    config.samplingRate = 5;
    config.samplingRateNearWpt = 1;
    config.nmeaBaudRate = 115200;
    config.bluetoothBaudRate = 115200;
    config.pdaVCutOff = 8.0f;
    config.pdaVBlinkStart = 9.0f;
    config.igcAccel = 1;
    config.igcDaysCopy = 7;
    return config;
}

int ReadSettingsFile(const std::filesystem::path& path, VtmConfig& config) {
    const std::optional<std::string> text = ReadWholeFile(path);
    // Leaves before the record is touched, so the caller's values survive a file that cannot be
    // read.
    if (!text) return -1;

    XmlDocument doc;
    doc.LoadDocument(*text);
    // Neither step is checked: a file without them reads its groups from wherever the cursor is.
    doc.FindElement("Ventamira");
    doc.GoInto();
    doc.FindElement("KX-5");
    doc.GoInto();

    for (const SettingsGroup& group : GROUPS) {
        // A missing group moves nothing, so the attributes come from the last group found at
        // this level; peers rely on that. Only the optional group is read when present.
        const bool found = doc.FindElement(group.element);
        // Leaves igcAccel and igcDaysCopy as the caller passed them, for instance 1 and 7 from
        // NewVtmConfig.
        if (!found && group.element == OPTIONAL_GROUP) continue;
        for (const SettingsField& field : group.fields)
            SetFieldFromText(config, field, doc.GetAttribute(field.attribute));
    }
    return 1;
}

// Reports the first problem only and looks at presence, not at values: an attribute with senseless
// text passes here and is left to SettingsFileValueProblems.
std::string SettingsFileProblem(std::string_view text) {
    XmlDocument doc;
    doc.LoadDocument(text);
    // The order matters: each FindElement sets the cursor that the GoInto after it descends from,
    // and || stops at the first step that fails.
    if (!doc.FindElement("Ventamira") || !doc.GoInto() || !doc.FindElement("KX-5") ||
        !doc.GoInto())
        return "no KX-5 element inside a Ventamira element";
    for (const SettingsGroup& group : GROUPS) {
        if (!doc.FindElement(group.element)) {
            if (group.element == OPTIONAL_GROUP) continue;
            return "no " + std::string(group.element) + " element after the one before it";
        }
        for (const SettingsField& field : group.fields)
            if (!doc.HasAttribute(field.attribute))
                return std::string(group.element) + " has no " + std::string(field.attribute);
    }
    return {};
}

std::vector<FieldProblem> SettingsFileValueProblems(std::string_view text) {
    XmlDocument doc;
    doc.LoadDocument(text);
    std::vector<FieldProblem> problems;
    // Text without these elements gives an empty list, just as text with good values does, so an
    // empty answer means something only once SettingsFileProblem has passed the text.
    if (!doc.FindElement("Ventamira") || !doc.GoInto() || !doc.FindElement("KX-5") || !doc.GoInto())
        return problems;
    for (const SettingsGroup& group : GROUPS) {
        // A missing group is passed over, where the reader would take its attributes from the
        // group before it.
        if (!doc.FindElement(group.element)) continue;
        for (const SettingsField& field : group.fields) {
            // The group is part of the name because attributes repeat: "Bluetooth/GPS_sentences"
            // and "Connection/GPS_sentences" are different fields.
            const std::string name =
                std::string(group.element) + "/" + std::string(field.attribute);
            if (auto problem = CheckNumber(name, doc.GetAttribute(field.attribute), field.range))
                problems.push_back(std::move(*problem));
        }
    }
    return problems;
}

std::string SettingsFileText(const VtmConfig& config) {
    XmlDocument doc;
    doc.AddElement("Ventamira");
    doc.GoInto();
    doc.AddElement("KX-5");
    doc.GoInto();
    // No GoInto follows the group's AddElement, so the groups become siblings inside KX-5, and
    // SetAttribute works on the group just added. Table order here is the order
    // SettingsFileProblem asks for.
    for (const SettingsGroup& group : GROUPS) {
        doc.AddElement(group.element);
        for (const SettingsField& field : group.fields)
            doc.SetAttribute(field.attribute, FieldValueText(config, field));
    }
    std::string text(XML_DECLARATION_UTF8);
    text += doc.DocumentText();
    return text;
}

FileResult WriteSettingsFile(const std::filesystem::path& path, const VtmConfig& config) {
    // The text is complete before the file is replaced, so the write deals with the whole content
    // at once.
    return FileResultOf(WriteFileAtomically(path, SettingsFileText(config)));
}
