// The XML document under the store's load: building, writing and reading back 100k elements
// with seven attributes each.
#include <benchmark/benchmark.h>

#include <string>

#include "core/records/xml_document.h"

namespace {

// Both benchmarks work on the same generated text: one times producing it, the other produces it
// once untimed, then times parsing and walking it.
constexpr int POINTS = 100000;

std::string StoreLikeText() {
    XmlDocument doc;
    doc.AddElement("Tasks");
    doc.GoInto();
    doc.AddElement("Points");
    // Descends into Points, so the loop's elements become Tasks/Points/Point, the path
    // BM_LoadAndRead follows.
    doc.GoInto();
    for (int i = 0; i < POINTS; ++i) {
        doc.AddElement("Point");
        doc.SetAttribute("Name", "Waypoint " + std::to_string(i));
        doc.SetAttribute("Lat", "52.175000");
        doc.SetAttribute("Lon", "-16.921875");
        doc.SetAttribute("Code", "WP" + std::to_string(i));
        doc.SetAttribute("Elevation", "504.0m");
        doc.SetAttribute("Country", "PL");
        // Raw & and < are illegal in an XML attribute value, so escaping and decoding count in the
        // timings.
        doc.SetAttribute("Description", "Field & <strip> \"north\"");
    }
    return std::string(XML_DECLARATION_STORE) + doc.DocumentText();
}

void BM_BuildAndWrite(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(StoreLikeText());
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_BuildAndWrite)->Unit(benchmark::kMillisecond);

void BM_LoadAndRead(benchmark::State& state) {
    const std::string text = StoreLikeText();
    for (auto _ : state) {
        // A fresh document per iteration keeps earlier parses out; its destruction is timed too.
        XmlDocument doc;
        doc.LoadDocument(text);
        doc.FindElement("Tasks");
        doc.GoInto();
        doc.FindElement("Points");
        doc.GoInto();
        // Each FindElement call below moves to the next Point, and the summed sizes keep the reads
        // from being optimized away.
        std::size_t bytes = 0;
        while (doc.FindElement("Point")) bytes += doc.GetAttribute("Description").size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
    // Counts the whole text, declaration included, though only Description is read back.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LoadAndRead)->Unit(benchmark::kMillisecond);

}  // namespace

