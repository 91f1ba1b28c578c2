#include "gui/contest/qr_code.h"

#include <qrencode.h>

#include <memory>

namespace {

constexpr int QUIET_ZONE = 4;  // modules of white around the code, as readers expect

}  // namespace

QImage QrCodeImage(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), QRcode_free);
    if (!code) return {};
    const int side = code->width + 2 * QUIET_ZONE;
    QImage image(side, side, QImage::Format_Mono);
    image.fill(Qt::color0);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of each module's byte says dark.
            if (code->data[y * code->width + x] & 1)
                image.setPixel(x + QUIET_ZONE, y + QUIET_ZONE, 1);
        }
    }
    return image;
}
