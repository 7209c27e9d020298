#include "cli/password.h"
#include "cli/password_platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/wipe.h"

namespace tornavel::cli {
namespace {

std::string octal(mode_t mode) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(mode & 07777));
  return buf;
}

std::string razon(int error) {
  switch (error) {
    case ENOENT: return "no existe";
    case EACCES: return "no hay permiso para leerlo";
    case EISDIR: return "es una carpeta";
    default: return std::strerror(error);
  }
}

// The terminal as it was before echo went off, for a signal that ends the
// program in the middle of the prompt.
int ttyFd = -1;
termios ttyAntes;
struct sigaction senalesAntes[3];
constexpr int kSenales[3] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void restauraTerminal(int senal) {
  if (ttyFd >= 0) tcsetattr(ttyFd, TCSAFLUSH, &ttyAntes);
  for (int i = 0; i < 3; ++i)
    if (kSenales[i] == senal) sigaction(senal, &senalesAntes[i], nullptr);
  raise(senal);
}

}  // namespace

// Asks on the controlling terminal, not on standard input: a script's input
// may be redirected while a person still sits at the terminal.
std::optional<std::string> preguntaEnTerminal(const std::string& pregunta) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  termios antes;
  if (tcgetattr(fd, &antes) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  ttyAntes = antes;
  ttyFd = fd;
  struct sigaction sa {};
  sa.sa_handler = restauraTerminal;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kSenales[i], &sa, &senalesAntes[i]);

  termios sinEco = antes;
  sinEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  sinEco.c_lflag |= ICANON;
  // Echo goes off before the question appears: whatever is typed once it is
  // on screen is neither shown nor flushed away.
  tcsetattr(fd, TCSAFLUSH, &sinEco);
  [[maybe_unused]] ssize_t w = ::write(fd, pregunta.data(), pregunta.size());
  std::string linea;
  linea.reserve(256);  // no reallocation leaves a copy behind
  char c;
  for (;;) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    linea += c;
  }
  c = 0;
  tcsetattr(fd, TCSAFLUSH, &antes);
  w = ::write(fd, "\n", 1);
  for (int i = 0; i < 3; ++i) sigaction(kSenales[i], &senalesAntes[i], nullptr);
  ttyFd = -1;
  ::close(fd);
  if (!linea.empty() && linea.back() == '\r') linea.pop_back();
  return linea;
}

std::string leeArchivoDeContrasena(const std::string& archivo) {
  const int fd = ::open(archivo.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    throw ErrorDeContrasena("no se puede leer el archivo de contraseña " + archivo + ": " + razon(e));
  }
  // The permissions of the file actually opened, not of whatever the name
  // points to a moment later.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw ErrorDeContrasena("el archivo de contraseña " + archivo + " no es un archivo normal");
  }
  if (st.st_mode & 077) {
    ::close(fd);
    throw ErrorDeContrasena("el archivo de contraseña " + archivo + " tiene permisos " + octal(st.st_mode) +
                            ": otros usuarios pueden leerlo o cambiarlo; déjelo solo para su dueño (chmod 600 " +
                            archivo + ")");
  }
  std::string contenido;
  char buf[256];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    contenido.append(buf, static_cast<std::size_t>(n));
  }
  std::memset(buf, 0, sizeof buf);
  ::close(fd);
  std::string linea = contenido.substr(0, contenido.find('\n'));
  db::wipe(contenido);
  if (!linea.empty() && linea.back() == '\r') linea.pop_back();
  return linea;
}

}  // namespace tornavel::cli
