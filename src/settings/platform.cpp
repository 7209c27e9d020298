// The platform everywhere but Windows (platform_win.cpp): the Wine prefix.
#include "settings/platform.h"

#include <QString>

#include "settings/winereg.h"

namespace tornavel::settings {

std::unique_ptr<Platform> systemPlatform() { return std::make_unique<WinePlatform>(WinePlatform::defaultPrefix()); }

// Both texts are decoded before comparing because case folding works on characters, not on UTF-8
// bytes: "PEÑA" matches "peña" although Ñ and ñ are encoded differently. Identical bytes match
// without decoding.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const QString qa = QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
  const QString qb = QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
  return qa.compare(qb, Qt::CaseInsensitive) == 0;
}

}  // namespace tornavel::settings
