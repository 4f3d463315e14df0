#pragma once

#include <QByteArray>
#include <QImage>

namespace glucalog {

// JPEG straight through libjpeg, so background pictures and report exports do
// not depend on which Qt image plugins happen to be installed.

// Baseline JPEG of the image (alpha dropped, 8-bit RGB, colour not subsampled).
// quality 1..100.
// An empty array when the image is null.
QByteArray encodeJpeg(const QImage &image, int quality = 90);

// The picture as Format_RGB888 (greyscale pictures come out as RGB too). A null
// image for anything that is not a complete, intact JPEG: corrupt or truncated
// data never aborts the process.
QImage decodeJpeg(const QByteArray &data);

} // namespace glucalog
