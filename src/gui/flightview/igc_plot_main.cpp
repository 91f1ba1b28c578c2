// The drawing half of `vtm igc-plot`, which checks the arguments and runs this program as
// vtm-igc-plot FILE OUT WIDTH HEIGHT RULES MAX_SECONDS [KEY_TABLE]. It draws on the offscreen
// platform, so it needs no display.
#include <QApplication>
#include <QSaveFile>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "core/flights/key_table.h"
#include "gui/flightview/barogram_chart.h"
#include "gui/flightview/flight_picture.h"

namespace {

constexpr int EXIT_WRITTEN = 0;
constexpr int EXIT_FAILED = 2;  // as `vtm` reports a file it could not read or store

// Qt's own notes (a missing runtime folder and the like) are no concern of a picture on disk;
// this program reports its failures itself.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "vtm igc-plot: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr, "vtm-igc-plot: run it as vtm igc-plot (see vtm igc-plot --help)\n");
        return EXIT_FAILED;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQtMessages);
    QApplication app(argc, argv);
    const std::string input = argv[1];
    const QString output = QString::fromLocal8Bit(argv[2]);
    const QSize size(std::atoi(argv[3]), std::atoi(argv[4]));

    SealKeys keys = BuiltInSealKeys();
    std::string error;
    const auto rules = ParseContestRules(argv[5]);
    if (!rules) {
        std::fprintf(stderr, "vtm igc-plot: no rules %s\n", argv[5]);
        return EXIT_FAILED;
    }
    if (argc == 8 && !LoadKeyTableFile(std::filesystem::path(argv[7]), keys, error)) {
        std::fprintf(stderr, "vtm igc-plot: key table %s: %s\n", argv[7], error.c_str());
        return EXIT_FAILED;
    }
    const IgcFile file = ReadIgcFile(input, keys);
    if (!HoldsFlight(file)) {
        std::fprintf(stderr, "vtm igc-plot: %s cannot be read: %s\n", input.c_str(),
                     SealReasonText(file.seal).c_str());
        return EXIT_FAILED;
    }
    const FlightViewData data = MakeFlightViewData(file, BAROGRAM_BUCKETS);
    ScoreOptions scoring;
    scoring.rules = *rules;
    // Read in the C locale, whatever the application set.
    scoring.maxSeconds = QByteArray(argv[6]).toDouble();
    const FlightScore score = ScoreFlight(file.flight, scoring);
    const std::optional<TrackRoute> route = MakeTrackRoute(data.track, score);
    const QImage picture = RenderFlightPicture(data, size, route ? &*route : nullptr);
    // The picture replaces an older one whole or not at all.
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly) || !picture.save(&out, "PNG") || !out.commit()) {
        std::fprintf(stderr, "vtm igc-plot: %s cannot be written: %s\n", argv[2],
                     out.errorString().toLocal8Bit().constData());
        return EXIT_FAILED;
    }
    // The caption on the picture says so too.
    if (!score.optimal)
        std::printf(
            "The route drawn is the best found in %s s, not proven the best "
            "(--max-seconds to search longer)\n",
            argv[6]);
    return EXIT_WRITTEN;
}
