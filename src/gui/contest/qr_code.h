#pragma once
// A QR code of a text (the sign-in's address with its code), for a phone to open it.

#include <QImage>
#include <QString>

// Black modules on white with the four-module quiet zone, one pixel per module (scale it without
// smoothing); a null image when the text is too long for a QR code.
QImage QrCodeImage(const QString& text);
