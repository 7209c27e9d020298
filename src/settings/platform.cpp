#include "settings/platform.h"

#include <QString>

#include "settings/winereg.h"

namespace tornavel::settings {

#ifdef _WIN32
// Defined in platform_win.cpp, which is only built on Windows.
std::unique_ptr<Platform> makeWin32Platform();
#endif

std::unique_ptr<Platform> systemPlatform() {
#ifdef _WIN32
  return makeWin32Platform();
#else
  return std::make_unique<WinePlatform>(WinePlatform::defaultPrefix());
#endif
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const QString qa = QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
  const QString qb = QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
  return qa.compare(qb, Qt::CaseInsensitive) == 0;
}

}  // namespace tornavel::settings
