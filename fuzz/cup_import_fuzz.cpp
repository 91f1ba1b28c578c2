// Any bytes as a CUP file: the import takes what it can or refuses the file with a reason and
// no change, never reads outside a line or a field, and every waypoint and task it makes fits
// its fixed-size record.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/records/cup_import.h"
#include "core/records/store.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = WriteInputFile("import.cup", data, size);
    WaypointStore store;
    TaskList tasks;
    CupImportReport report;
    const int imported = ImportCupFile(path, store, tasks, &report);
    FUZZ_CHECK(imported > 0 || (imported == -1 && !report.problem.empty()));
    FUZZ_CHECK(imported == -1 ? store.waypoints.empty() && tasks.empty()
                              : static_cast<std::size_t>(imported) == store.waypoints.size());
    for (const auto& task : tasks) FUZZ_CHECK(UsedSlotCount(*task) <= MAX_DECL_POINTS);

    ParseCupDistance(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
