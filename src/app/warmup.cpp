#include "app/warmup.h"

#ifndef _WIN32
#include <dlfcn.h>

#include <QDBusConnection>
#endif

namespace tornavel::app {

#ifndef _WIN32

StartUpWarmUp::StartUpWarmUp() {
  std::promise<void> fontsRead;
  fonts_ = fontsRead.get_future();
  thread_ = std::jthread([fontsRead = std::move(fontsRead), application = application_.get_future()]() mutable {
    // Qt's font database reads the same configuration through the same
    // library, which the program does not link itself.
    if (auto fcInit = reinterpret_cast<int (*)()>(::dlsym(RTLD_DEFAULT, "FcInit"))) fcInit();
    fontsRead.set_value();
    if (application.get()) QDBusConnection::sessionBus();
  });
}

void StartUpWarmUp::applicationMade() {
  if (told_) return;
  told_ = true;
  application_.set_value(true);
}

void StartUpWarmUp::waitForFonts() {
  if (fonts_.valid()) fonts_.wait();
}

void StartUpWarmUp::finish() {
  if (!told_) {
    told_ = true;
    application_.set_value(false);
  }
  if (thread_.joinable()) thread_.join();
}

#else

StartUpWarmUp::StartUpWarmUp() = default;
void StartUpWarmUp::applicationMade() {}
void StartUpWarmUp::waitForFonts() {}
void StartUpWarmUp::finish() {}

#endif

}  // namespace tornavel::app
