#pragma once
// The logo as the window draws it: data/logo.png (320 x 229) scaled to fit
// its box, 113 x 81, by QImage::scaled with Qt::KeepAspectRatio and
// Qt::SmoothTransformation, and kept in data/logo-113x81.argb as
// premultiplied ARGB32 pixels, row by row, each pixel's word little-endian
// (blue, green, red, alpha). Decoding and scaling the full picture at every
// start cost more than building the rest of the window; a test holds the
// file to the picture.

#include <QByteArray>
#include <QImage>

namespace tornavel::app {

inline constexpr int kLogoWidth = 113;
inline constexpr int kLogoHeight = 81;

// The picture the file's bytes hold, on any byte order; a null image when
// they are not a whole logo.
QImage decodeLogo(const QByteArray& bytes);

// The logo from the program's resources.
QImage logo();

}  // namespace tornavel::app
