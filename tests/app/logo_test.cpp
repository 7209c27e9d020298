// The window draws its logo from a copy scaled ahead of time (app/logo.h):
// editing the picture without making the copy again must not go unnoticed.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QtEndian>
#include <cstring>

#include "app/logo.h"

namespace tornavel::test {
namespace {

TEST(Logo, TheStoredCopyIsThePictureScaledToItsBox) {
  const QImage picture(QStringLiteral(TORNAVEL_SOURCE_DIR "/data/logo.png"));
  ASSERT_FALSE(picture.isNull());
  const QImage expected =
      picture.scaled(app::kLogoWidth, app::kLogoHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)
          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ASSERT_EQ(expected.size(), QSize(app::kLogoWidth, app::kLogoHeight));

  QFile file(QStringLiteral(TORNAVEL_SOURCE_DIR "/data/logo-113x81.argb"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QImage stored = app::decodeLogo(file.readAll());
  ASSERT_FALSE(stored.isNull()) << "data/logo-113x81.argb is not 113 x 81 pixels of 4 bytes";
  bool same = true;
  for (int y = 0; y < app::kLogoHeight && same; ++y)
    same = std::memcmp(stored.constScanLine(y), expected.constScanLine(y), app::kLogoWidth * 4) == 0;
  if (same) return;

  // The copy as it should be, for the maintainer to put in data/.
  QByteArray bytes(app::kLogoWidth * app::kLogoHeight * 4, '\0');
  for (int y = 0; y < app::kLogoHeight; ++y)
    qToLittleEndian<quint32>(expected.constScanLine(y), app::kLogoWidth, bytes.data() + y * app::kLogoWidth * 4);
  QFile out(QStringLiteral("logo-113x81.argb"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
  FAIL() << "data/logo-113x81.argb is not data/logo.png scaled to 113 x 81; the scaled copy was written to "
            "logo-113x81.argb in the test's working folder";
}

}  // namespace
}  // namespace tornavel::test
