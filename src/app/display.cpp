/*
 * Tries the displays Qt would use and words a message when none opens. displayProblem walks the
 * platform names taken from the environment, stops at the first that opens or needs no trial, and
 * otherwise joins the descriptions left by the failed attempts. Without TORNAVEL_PROBE_DISPLAY the
 * check is compiled out and reports no problem.
 */
#include "app/display.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#if defined(TORNAVEL_PROBE_DISPLAY)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>
#endif

namespace tornavel::app {

#if defined(TORNAVEL_PROBE_DISPLAY)
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Qt's own choice when QT_QPA_PLATFORM is not set: X11 where DISPLAY is set,
// then Wayland where a Wayland session is announced, then its default, X11.
std::vector<std::string> candidatePlatforms() {
  std::string names = env("QT_QPA_PLATFORM");
  if (names.empty()) {
    std::vector<std::string> order;
    if (!env("DISPLAY").empty()) order.push_back("xcb");
    if (std::getenv("WAYLAND_DISPLAY") || env("XDG_SESSION_TYPE") == "wayland") order.push_back("wayland");
    // X11 also ends the list as the fallback unless it already leads it: with only WAYLAND_DISPLAY
    // set, the order is wayland, then xcb.
    if (order.empty() || order.front() != "xcb") order.push_back("xcb");
    return order;
  }
  std::vector<std::string> out;
  std::size_t start = 0;
  // For "wayland;xcb" the first pass finds the separator at 7 and moves start to 8; the second
  // finds none, keeps "xcb" and leaves. Empty names are dropped.
  while (start <= names.size()) {
    const std::size_t end = names.find(';', start);
    std::string name = names.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // "name:option=value,..." gives options to the platform.
    name = name.substr(0, name.find(':'));
    if (!name.empty()) out.push_back(name);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

bool openX11(std::string& tried) {
  const std::string display = env("DISPLAY");
  if (display.empty()) {
    tried = "la pantalla X11 (DISPLAY no está definida)";
    return false;
  }
  tried = "la pantalla X11 \"" + display + "\"";
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  // xcb_connect returns an object even on failure, so the error has to be asked for, and the
  // object released either way.
  const bool ok = xcb_connection_has_error(c) == 0;
  xcb_disconnect(c);
  return ok;
}

bool openWayland(std::string& tried) {
  // A compositor that starts its client hands over the connection itself.
  if (!env("WAYLAND_SOCKET").empty()) return true;
  std::string name = env("WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  std::string path = name;
  if (name.front() != '/') {
    const std::string runtime = env("XDG_RUNTIME_DIR");
    if (runtime.empty()) {
      tried = "la pantalla Wayland \"" + name + "\" (XDG_RUNTIME_DIR no está definida)";
      return false;
    }
    path = runtime + "/" + name;
  }
  tried = "la pantalla Wayland \"" + path + "\"";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // An equal length is refused too, because the copy below includes the terminating zero.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::optional<std::string> displayProblem() {
  std::vector<std::string> tried;
  for (const std::string& platform : candidatePlatforms()) {
    std::string what;
    if (platform == "xcb") {
      if (openX11(what)) return std::nullopt;
    } else if (std::string_view(platform).starts_with("wayland")) {
      if (openWayland(what)) return std::nullopt;
    } else {
      // Offscreen, VNC, framebuffers: nothing to open beforehand.
      return std::nullopt;
    }
    tried.push_back(what);
  }
  // A setting such as ";" yields no names, so there is nothing to report.
  if (tried.empty()) return std::nullopt;
  std::string text = "Tornavel no puede mostrar su ventana: no se pudo abrir ";
  // Two failures A and B read "no se pudo abrir A ni B."
  for (std::size_t i = 0; i < tried.size(); ++i) text += (i ? " ni " : "") + tried[i];
  return text + ".";
}

#else

std::optional<std::string> displayProblem() { return std::nullopt; }

#endif

}  // namespace tornavel::app
