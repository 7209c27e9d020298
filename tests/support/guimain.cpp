// Window tests run the real widgets on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "app/startup.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  // Wine keeps QT_* variables from Windows programs, and this Qt has no
  // offscreen platform (it needs FreeType): Windows' own draws under Wine
  // without a display.
  if (!std::getenv("QT_QPA_PLATFORM")) ::_putenv_s("QT_QPA_PLATFORM", "windows");
#else
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
  QApplication app(argc, argv);
  tornavel::app::registerDesignFonts();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
