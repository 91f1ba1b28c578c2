#pragma once
// The 1268-byte task declaration record, its observation zone words, the declaration files
// "TaskA.xml" / "TaskB.xml" and the IGC header text file written next to each.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/file_result.h"
#include "core/common/record_sizes.h"
#include "core/records/value_range.h"

static_assert(std::endian::native == std::endian::little,
              "sDecl is the wire payload itself: its fields are little-endian");

class XmlDocument;

inline constexpr const char* TASK_A_FILE_NAME = "TaskA.xml";
inline constexpr const char* TASK_B_FILE_NAME = "TaskB.xml";

inline constexpr std::size_t DECL_SLOTS = 17;
// Take-off, start, up to twelve turn points, finish and landing; slot 16 is never a point.
inline constexpr std::size_t MAX_DECL_POINTS = 16;
inline constexpr std::size_t MAX_TURN_POINTS = 12;
// Take-off, start, finish and landing: the points that `count` leaves out.
inline constexpr std::size_t FIXED_DECL_POINTS = 4;

inline constexpr ValueRange LATITUDE_RANGE{-90, 90, false, "degrees"};
inline constexpr ValueRange LONGITUDE_RANGE{-180, 180, false, "degrees"};

// Zone styles (the direction of the zone).
enum ObsZoneStyle : std::uint32_t {
    ZONE_NONE = 0,
    ZONE_FIXED = 1,
    ZONE_SYMMETRICAL = 2,
    ZONE_TO_NEXT = 3,
    ZONE_TO_PREVIOUS = 4,
    ZONE_TO_START = 5,
};

// Three little-endian words of bit fields, packed with shifts and masks (bit 0 least
// significant). Setters keep the value modulo the field's width; other bits stay.
struct sObsZone {
    std::uint32_t wordA;  // Style 0-2, A1 3-13, R1 14-31
    std::uint32_t wordB;  // reserved 0-1, Line_only 2, A2 3-13, R2 14-31
    std::uint32_t wordC;  // A12 0-11, maxAlt 12-25, reserved 26-31

    std::uint32_t Style() const { return Get(wordA, 0, 3); }
    std::uint32_t A1() const { return Get(wordA, 3, 11); }   // tenths of a degree
    std::uint32_t R1() const { return Get(wordA, 14, 18); }  // metres
    bool LineOnly() const { return Get(wordB, 2, 1) != 0; }
    std::uint32_t A2() const { return Get(wordB, 3, 11); }
    std::uint32_t R2() const { return Get(wordB, 14, 18); }
    std::uint32_t A12() const { return Get(wordC, 0, 12); }
    std::uint32_t MaxAlt() const { return Get(wordC, 12, 14); }  // metres

    void SetStyle(std::uint32_t v) { Set(wordA, 0, 3, v); }
    void SetA1(std::uint32_t v) { Set(wordA, 3, 11, v); }
    void SetR1(std::uint32_t v) { Set(wordA, 14, 18, v); }
    void SetLineOnly(bool v) { Set(wordB, 2, 1, v ? 1 : 0); }
    void SetA2(std::uint32_t v) { Set(wordB, 3, 11, v); }
    void SetR2(std::uint32_t v) { Set(wordB, 14, 18, v); }
    void SetA12(std::uint32_t v) { Set(wordC, 0, 12, v); }
    void SetMaxAlt(std::uint32_t v) { Set(wordC, 12, 14, v); }

private:
    static constexpr std::uint32_t Mask(unsigned width) {
        return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    }
    static std::uint32_t Get(std::uint32_t word, unsigned shift, unsigned width) {
        return (word >> shift) & Mask(width);
    }
    static void Set(std::uint32_t& word, unsigned shift, unsigned width, std::uint32_t v) {
        word = (word & ~(Mask(width) << shift)) | ((v & Mask(width)) << shift);
    }
};
static_assert(sizeof(sObsZone) == 12);

// One point slot. Its first 28 bytes match a waypoint record's, so a point is made by copying
// a waypoint's first 60 bytes and then setting the zone.
struct sTaskPoint {
    float longitude;  // degrees, east positive
    float latitude;   // degrees, north positive
    char name[20];
    sObsZone zone;
    std::uint8_t reserved[20];  // the first four stay with the zone when the waypoint changes
};
static_assert(sizeof(sTaskPoint) == 60);
static_assert(offsetof(sTaskPoint, longitude) == 0);
static_assert(offsetof(sTaskPoint, latitude) == 4);
static_assert(offsetof(sTaskPoint, name) == 8);
static_assert(offsetof(sTaskPoint, zone) == 28);
static_assert(offsetof(sTaskPoint, reserved) == 40);

// Texts are NUL-padded; a text as long as its field has no terminator.
struct sDecl {
    std::uint8_t reserved0[8];
    char pilotName[34];
    char coPilotName[34];
    char gliderType[20];
    char gliderId[12];  // registration
    char compId[4];
    char compClass[60];
    char taskName[30];
    std::uint8_t reserved202[2];
    std::uint8_t day;
    std::uint8_t month;
    std::uint16_t year;  // years since 2000 as the program stores them
    std::uint8_t reserved208[2];
    std::uint16_t count;  // turn points; the record holds count + 4 points
    std::uint8_t reserved212[36];
    sTaskPoint points[DECL_SLOTS];
};
static_assert(sizeof(sDecl) == DECLARATION_SIZE);
static_assert(offsetof(sDecl, reserved0) == 0);
static_assert(offsetof(sDecl, pilotName) == 8);
static_assert(offsetof(sDecl, coPilotName) == 42);
static_assert(offsetof(sDecl, gliderType) == 76);
static_assert(offsetof(sDecl, gliderId) == 96);
static_assert(offsetof(sDecl, compId) == 108);
static_assert(offsetof(sDecl, compClass) == 112);
static_assert(offsetof(sDecl, taskName) == 172);
static_assert(offsetof(sDecl, reserved202) == 202);
static_assert(offsetof(sDecl, day) == 204);
static_assert(offsetof(sDecl, month) == 205);
static_assert(offsetof(sDecl, year) == 206);
static_assert(offsetof(sDecl, reserved208) == 208);
static_assert(offsetof(sDecl, count) == 210);
static_assert(offsetof(sDecl, reserved212) == 212);
static_assert(offsetof(sDecl, points) == 248);

// Slots the files cover: 0 to count + 3, never beyond slot 15.
std::size_t UsedSlotCount(const sDecl& decl);

// `count` for a number of stored points: the four fixed points are left out once there are
// at least four.
std::uint16_t TurnPointCount(std::size_t storedPoints);

// Adds, after the current element, one "Point" element with Name per named slot in use, each
// holding an "ObsZone" element when its style is not 0. Shared by the declaration file and the
// waypoint and task store.
void AddTaskPointElements(XmlDocument& doc, const sDecl& decl);

// The zone of the current "Point" element: from its "ObsZone" child when there is one, else an
// empty zone. The cursor ends where it started.
sObsZone ReadPointZone(XmlDocument& doc);

// The zone an "ObsZone" element describes; `attribute` gives an attribute's decoded value, empty
// when it is absent. Readers that walk the parsed file themselves share the rules through it.
sObsZone ZoneFromAttributes(const std::function<std::string(std::string_view)>& attribute);

// Reads into `decl` (count 0 on entry). 1 when the file was opened, -1 when not (record
// untouched).
int ReadDeclarationFile(sDecl& decl, const std::filesystem::path& path);

// Why `text` is not a declaration file that sets the whole header and every task point it
// names (Tasks with Points, Flight with Pilot and Glider, and Task, all with their attributes;
// every task point among the file's points); empty when it is one. The reader itself takes any
// text.
std::string DeclarationFileProblem(std::string_view text);

// Every value of a declaration file that its field cannot take: a point's Lat or Lon outside
// the globe or no number, a Date that is no real date (0000-00-00 stands for none), a zone value
// outside what its bits hold and mean. Empty when there is none. The reader itself would keep
// such a value modulo the field's width.
std::vector<FieldProblem> DeclarationFileValueProblems(std::string_view text);

// A value of a declaration record that its field cannot mean; `slot` is the point's, or -1 for
// the date.
struct DeclarationProblem {
    int slot;
    FieldProblem problem;
};

// The first such value among the date and the named points of the slots in use.
std::optional<DeclarationProblem> CheckDeclarationValues(const sDecl& decl);

// The declaration file's text. Its texts are the record's Latin-1 bytes, as the recorder reads
// the file from its drive; a text beyond ASCII makes the XML declaration say ISO-8859-1.
std::string DeclarationFileText(const sDecl& decl);

// Writes the declaration file and then its IGC header text file next to it, each replaced
// atomically; a failure of either fails the whole (errno set too).
FileResult WriteDeclarationFile(const sDecl& decl, const std::filesystem::path& path);

// "hdr" + the declaration file's name without its extension and a leading "Task" (in any case)
// + ".txt", in the declaration file's folder: hdrA.txt next to TaskA.xml, hdrA2.txt next to
// TaskA2.xml.
std::filesystem::path HeaderTextPath(const std::filesystem::path& declarationPath);

// The six IGC header lines, each ended by CR LF.
std::string HeaderText(const sDecl& decl);
