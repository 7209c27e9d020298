#include "support/failingcall.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace tornavel::test {

const char* failingClientLibrary() { return TORNAVEL_FAILING_CLIENT; }

namespace {

template <class F>
F entry(const char* name) {
  static void* const lib = ::dlopen(TORNAVEL_FAILING_CLIENT, RTLD_NOW | RTLD_LOCAL);
  void* f = lib ? ::dlsym(lib, name) : nullptr;
  if (!f) throw std::runtime_error(std::string("cannot load ") + name + " from " + TORNAVEL_FAILING_CLIENT);
  return reinterpret_cast<F>(f);
}

}  // namespace

void failNextCall(const char* call, const char* text) {
  static const auto arm = entry<void (*)(const char*, const char*)>("tornavel_fail_next");
  arm(call, text);
}

void cancelNextCall(const char* call) {
  static const auto arm = entry<void (*)(const char*)>("tornavel_cancel_next");
  arm(call);
}

int callsMade(const char* call) {
  static const auto count = entry<int (*)(const char*)>("tornavel_calls");
  return count(call);
}

bool calledWithErrnoSet(const char* call) {
  static const auto seen = entry<int (*)(const char*)>("tornavel_called_with_errno");
  return seen(call) != 0;
}

}  // namespace tornavel::test
