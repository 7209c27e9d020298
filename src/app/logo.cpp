/*
 * Turns the raw pixel bytes kept in the program's resources into an image.
 */
#include "app/logo.h"

#include <QResource>
#include <QtEndian>

namespace tornavel::app {

QImage decodeLogo(const QByteArray& bytes) {
  // A whole logo is 113 * 81 * 4 = 36612 bytes; any other length would let the row copies below
  // read past the end or leave bytes over.
  if (bytes.size() != kLogoWidth * kLogoHeight * 4) return {};
  QImage image(kLogoWidth, kLogoHeight, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < kLogoHeight; ++y)
    qFromLittleEndian<quint32>(bytes.constData() + y * kLogoWidth * 4, kLogoWidth, image.scanLine(y));
  return image;
}

QImage logo() { return decodeLogo(QResource(QStringLiteral(":/tornavel/logo-113x81.argb")).uncompressedData()); }

}  // namespace tornavel::app
