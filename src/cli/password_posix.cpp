#include "cli/password.h"
#include "cli/password_platform.h"

#include <fcntl.h>
#include <pwd.h>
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

std::string nombreDeUsuario(uid_t uid) {
  if (const passwd* pw = ::getpwuid(uid)) return pw->pw_name;
  return std::to_string(uid);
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
  // Without O_NONBLOCK, a named pipe that nobody writes to would block the
  // open itself, before the check below could refuse it. Symbolic links are
  // followed: what counts is the file actually opened.
  const int fd = ::open(archivo.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    throw ErrorDeContrasena("no se puede leer el archivo de contraseña " + archivo + ": " + razon(e));
  }
  struct Cierra {
    int fd;
    ~Cierra() { ::close(fd); }
  } cierra{fd};
  // The owner and permissions of the file actually opened, not of whatever
  // the name points to a moment later.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    throw ErrorDeContrasena("el archivo de contraseña " + archivo + " no es un archivo normal");
  // As ssh does for its keys: another user could have put any password
  // there, or may read it back whenever the mode lets them.
  if (st.st_uid != ::geteuid() && st.st_uid != 0)
    throw ErrorDeContrasena("el archivo de contraseña " + archivo + " es del usuario " + nombreDeUsuario(st.st_uid) +
                            ": debe ser suyo o de root");
  if (st.st_mode & 077)
    throw ErrorDeContrasena("el archivo de contraseña " + archivo + " tiene permisos " + octal(st.st_mode) +
                            ": otros usuarios pueden leerlo o cambiarlo; déjelo solo para su dueño (chmod 600 " +
                            archivo + ")");
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int e = errno;
    throw ErrorDeContrasena("no se puede leer el archivo de contraseña " + archivo + ": " + razon(e));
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
  std::string linea = contenido.substr(0, contenido.find('\n'));
  db::wipe(contenido);
  if (!linea.empty() && linea.back() == '\r') linea.pop_back();
  return linea;
}

}  // namespace tornavel::cli
