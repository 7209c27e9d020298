#include "support/failingcall.h"

#include <dlfcn.h>
#include <link.h>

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

std::map<std::string, std::optional<std::string>> failingClientEnvironment(const std::filesystem::path& folder) {
  void* real = ::dlopen("libfbclient.so.2", RTLD_NOW | RTLD_LOCAL);
  link_map* map = nullptr;
  if (!real || ::dlinfo(real, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || map->l_name[0] != '/')
    throw std::runtime_error("cannot find where libfbclient.so.2 is");
  const std::string path = map->l_name;
  ::dlclose(real);
  std::filesystem::create_symlink(TORNAVEL_FAILING_CLIENT, folder / "libfbclient.so.2");
  return {{"LD_LIBRARY_PATH", folder.string()}, {"TORNAVEL_TEST_REAL_CLIENT", path}};
}

}  // namespace tornavel::test
