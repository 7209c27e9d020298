#pragma once
// Start-up work that waits on nothing of the window's, done on a thread of its
// own while the application object connects to the display. On Windows,
// which has neither, it does nothing.

#include <future>
#include <thread>

namespace tornavel::app {

class StartUpWarmUp {
 public:
  // Starts reading fontconfig's configuration and font caches: the first text
  // laid out would read them, some ten milliseconds, and the window lays out
  // its labels before it is shown. Made before the application object.
  StartUpWarmUp();
  ~StartUpWarmUp() { finish(); }
  StartUpWarmUp(const StartUpWarmUp&) = delete;
  StartUpWarmUp& operator=(const StartUpWarmUp&) = delete;

  // The application object exists: the thread goes on to connect to the
  // session bus, which Qt's accessibility bridge asks for at the window's
  // first label, and waits for. Where no session bus runs, that means
  // dbus-launch started and failed first.
  void applicationMade();
  // Waits until fontconfig has what the first text needs.
  void waitForFonts();
  // Waits for the thread to end, before the application object goes.
  void finish();

 private:
  std::promise<bool> application_;  // true: made, the bus may be connected to
  std::future<void> fonts_;
  std::jthread thread_;
  bool told_ = false;
};

}  // namespace tornavel::app
