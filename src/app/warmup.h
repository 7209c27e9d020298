#pragma once
// Start-up work that waits on nothing of the window's, done on a thread of its
// own while the application object connects to the display. On Windows it
// does nothing: the system's fonts are not read that way there.

#include <thread>

namespace tornavel::app {

class StartUpWarmUp {
 public:
  // Starts reading fontconfig's configuration and font caches: the first text
  // laid out would read them, some ten milliseconds, and the window lays out
  // its labels before it is shown. Made before the application object.
  StartUpWarmUp();
  StartUpWarmUp(const StartUpWarmUp&) = delete;
  StartUpWarmUp& operator=(const StartUpWarmUp&) = delete;

  // Waits until fontconfig has what the first text needs: before the first
  // font is asked for, so that Qt does not read it all again beside it.
  void waitForFonts();

 private:
  std::jthread thread_;
};

}  // namespace tornavel::app
