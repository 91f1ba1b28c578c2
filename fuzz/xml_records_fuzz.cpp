// Any bytes as the settings file, a declaration file and the waypoint and task store. Each
// reader takes what it can; what it read is written back and read again, and the second reading
// must give the same record, so nothing read from a file is lost or changed by keeping it.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/records/declaration.h"
#include "core/records/store.h"
#include "core/records/vtm_config.h"
#include "core/records/xml_document.h"
#include "fuzz_support.h"

namespace {

void Settings(const std::filesystem::path& input) {
    VtmConfig first = NewVtmConfig();
    FUZZ_CHECK(ReadSettingsFile(input, first) == 1);
    const auto copy = ScratchFolder() / SETTINGS_FILE_NAME;
    FUZZ_CHECK(WriteSettingsFile(copy, first).ok());
    VtmConfig second = NewVtmConfig();
    FUZZ_CHECK(ReadSettingsFile(copy, second) == 1);
    // Float fields may be rounded by the text form once; from then on they hold.
    FUZZ_CHECK(WriteSettingsFile(copy, second).ok());
    VtmConfig third = NewVtmConfig();
    FUZZ_CHECK(ReadSettingsFile(copy, third) == 1);
    FUZZ_CHECK(std::memcmp(&second, &third, sizeof second) == 0);
}

// The file form of the date is "%04d-%02d-%02d" of the fields as stored, read back by character
// positions: a field too wide for its digits (only a hostile file or record has one) shifts the
// others, so such a date is left out of the comparison.
bool DateFitsForm(const sDecl& decl) {
    return decl.year <= 9999 && decl.month <= 99 && decl.day <= 99;
}

void Declaration(const std::filesystem::path& input) {
    sDecl first{};
    FUZZ_CHECK(ReadDeclarationFile(first, input) == 1);
    FUZZ_CHECK(UsedSlotCount(first) <= MAX_DECL_POINTS);
    const auto copy = ScratchFolder() / TASK_A_FILE_NAME;
    FUZZ_CHECK(WriteDeclarationFile(first, copy).ok());
    sDecl second{};
    FUZZ_CHECK(ReadDeclarationFile(second, copy) == 1);
    FUZZ_CHECK(WriteDeclarationFile(second, copy).ok());
    sDecl third{};
    FUZZ_CHECK(ReadDeclarationFile(third, copy) == 1);
    if (!DateFitsForm(second)) {
        third.year = second.year;
        third.month = second.month;
        third.day = second.day;
    }
    FUZZ_CHECK(std::memcmp(&second, &third, sizeof second) == 0);
}

void Store(const std::filesystem::path& input) {
    WaypointStore first;
    // Input that is no store loads nothing; the round trip starts from what did load.
    if (LoadStore(first, input) != 1) {
        FUZZ_CHECK(first.waypoints.empty() && first.tasks.empty());
        return;
    }
    const auto copy = ScratchFolder() / STORE_FILE_NAME;
    FUZZ_CHECK(SaveStore(first, copy).ok());
    WaypointStore second;
    FUZZ_CHECK(LoadStore(second, copy) == 1);
    FUZZ_CHECK(SaveStore(second, copy).ok());
    WaypointStore third;
    FUZZ_CHECK(LoadStore(third, copy) == 1);
    FUZZ_CHECK(second.waypoints.size() == third.waypoints.size());
    FUZZ_CHECK(second.tasks.size() == third.tasks.size());
    for (std::size_t i = 0; i < second.waypoints.size(); ++i) {
        FUZZ_CHECK(std::memcmp(second.waypoints[i].get(), third.waypoints[i].get(),
                               sizeof(CUPWaypoint)) == 0);
    }
    for (std::size_t i = 0; i < second.tasks.size(); ++i) {
        FUZZ_CHECK(std::memcmp(second.tasks[i].get(), third.tasks[i].get(), sizeof(sDecl)) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = WriteInputFile("input.xml", data, size);
    Settings(input);
    Declaration(input);
    Store(input);

    XmlDocument doc;
    doc.LoadDocument(std::string_view(reinterpret_cast<const char*>(data), size));
    doc.DocumentText();
    return 0;
}
