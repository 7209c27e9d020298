// The program itself, run as the operator's desktop would start it: whatever
// the display, it ends with exit status 0 and says in Spanish what went wrong.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/tempdir.h"

namespace tornavel::test {
namespace {

struct Ending {
  bool exited = false;  // ended by itself, not by a signal or the time limit
  int status = -1;
  std::string err;
};

// Runs the program in `cwd` with the test's environment, less every variable
// that chooses a display, plus `extra`; what it writes on either stream is
// read as one.
Ending startProgram(const std::filesystem::path& cwd, const std::map<std::string, std::string>& extra) {
  Invocation inv;
  inv.cwd = cwd.string();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
    inv.env[name] = std::nullopt;
  for (const auto& [name, value] : extra) inv.env[name] = value;
  const ProgramRun run = runProgram(TORNAVEL_PROGRAM, inv);
  return {run.status >= 0, run.status, run.err + run.out};
}

// An X display number with no server behind it, on disk or in the abstract
// socket namespace.
std::string freeX11Display() {
  std::string listening;
  {
    std::ifstream unix("/proc/net/unix");
    listening.assign(std::istreambuf_iterator<char>(unix), {});
  }
  for (int n = 55; n < 200; ++n) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    if (!std::filesystem::exists(socket) && listening.find(socket + "\n") == std::string::npos)
      // Appended, not ":" + the number: a literal + a string is inserted,
      // and there GCC 12 at -O2 warns falsely (-Wrestrict, GCC bug 105329).
      return std::string(":").append(std::to_string(n));
  }
  return ":55";
}

// A socket file left behind by a compositor that is gone: connecting to it is refused.
void staleSocket(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
  ::close(fd);
}

TEST(Program, EndsWithStatusZeroWhenNoDisplayCanBeOpened) {
  TempDir cwd;
  TempDir runtime;
  staleSocket(runtime.path() / "wayland-muerto");
  const std::string x11 = freeX11Display();
  const std::string wayland = (runtime.path() / "wayland-muerto").string();
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::vector<std::string> named;  // what the message must name
  };
  const std::vector<Case> cases = {
      {"no display at all", {}, {"la pantalla X11 (DISPLAY no está definida)"}},
      {"an X display with nothing there", {{"DISPLAY", x11}}, {"la pantalla X11 \"" + x11 + "\""}},
      {"X11 asked for without DISPLAY", {{"QT_QPA_PLATFORM", "xcb"}}, {"(DISPLAY no está definida)"}},
      {"a dead Wayland socket",
       {{"QT_QPA_PLATFORM", "wayland"},
        {"XDG_RUNTIME_DIR", runtime.path().string()},
        {"WAYLAND_DISPLAY", "wayland-muerto"}},
       {"la pantalla Wayland \"" + wayland + "\""}},
      {"a dead WAYLAND_DISPLAY alone",
       {{"XDG_RUNTIME_DIR", runtime.path().string()}, {"WAYLAND_DISPLAY", "wayland-muerto"}},
       {"la pantalla Wayland \"" + wayland + "\"", "la pantalla X11 (DISPLAY no está definida)"}},
      {"a Wayland session falling back to X11, both gone",
       {{"XDG_SESSION_TYPE", "wayland"},
        {"XDG_RUNTIME_DIR", runtime.path().string()},
        {"WAYLAND_DISPLAY", "wayland-muerto"},
        {"DISPLAY", x11}},
       {"X11 \"" + x11 + "\"", "Wayland \"" + wayland + "\""}},
      {"a list of platforms, each unopenable",
       {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", x11}, {"WAYLAND_DISPLAY", wayland}},
       {"X11 \"" + x11 + "\"", "Wayland \"" + wayland + "\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ending out = startProgram(cwd.path(), c.env);
    EXPECT_TRUE(out.exited) << out.err;
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.err.rfind("Tornavel no puede mostrar su ventana: no se pudo abrir ", 0), 0u) << out.err;
    for (const std::string& name : c.named) EXPECT_NE(out.err.find(name), std::string::npos) << out.err;
  }
}

TEST(Program, StartUpFailureEndsWithStatusZeroOnceTheBoxIsClosed) {
  TempDir cwd;  // no settings file of Sondel's
  const Ending out = startProgram(cwd.path(), {{"QT_QPA_PLATFORM", "offscreen"},
                                               {"QT_PLUGIN_PATH", TORNAVEL_TEST_PLUGINS},
                                               {"QT_STYLE_OVERRIDE", "respondedor"}});
  EXPECT_TRUE(out.exited) << out.err;
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_NE(out.err.find("[caja] Error | Este programa debe estar en la misma carpeta que Sondel\n"), std::string::npos)
      << out.err;
}

}  // namespace
}  // namespace tornavel::test
