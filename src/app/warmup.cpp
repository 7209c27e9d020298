#include "app/warmup.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace tornavel::app {

StartUpWarmUp::StartUpWarmUp() {
#ifndef _WIN32
  thread_ = std::jthread([] {
    // Qt's font database reads the same configuration through the same
    // library, which the program does not link itself.
    if (auto fcInit = reinterpret_cast<int (*)()>(::dlsym(RTLD_DEFAULT, "FcInit"))) fcInit();
  });
#endif
}

void StartUpWarmUp::waitForFonts() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace tornavel::app
