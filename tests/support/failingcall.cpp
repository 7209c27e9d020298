/*
 * Arms a failure inside the failing client library, through the tornavel_fail_next it exports.
 */
#include "support/failingcall.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace tornavel::test {

const char* failingClientLibrary() { return TORNAVEL_FAILING_CLIENT; }

void failNextCall(const char* call) {
  // Opening a file already loaded gives the same copy, so the connection's calls see what is armed
  // here.
  static const auto arm = [] {
    void* lib = ::dlopen(TORNAVEL_FAILING_CLIENT, RTLD_NOW | RTLD_LOCAL);
    return reinterpret_cast<void (*)(const char*)>(lib ? ::dlsym(lib, "tornavel_fail_next") : nullptr);
  }();
  if (!arm) throw std::runtime_error(std::string("cannot load ") + TORNAVEL_FAILING_CLIENT);
  arm(call);
}

}  // namespace tornavel::test
