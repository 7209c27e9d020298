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

// ---------------------------------------------------------------- the prompt

// The signals that end the program (SIGINT, SIGQUIT, SIGTERM, SIGHUP) and the
// one that stops it (SIGTSTP) while echo is off. Each leaves the terminal as
// it was before the prompt.
constexpr int kSenales[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};
constexpr int kNumSenales = sizeof kSenales / sizeof kSenales[0];

// What the handlers need while the prompt is in force; fd is -1 otherwise.
struct Pregunta {
  int fd = -1;
  termios antes{};
  termios sinEco{};
  const char* texto = nullptr;
  std::size_t largo = 0;
  struct sigaction previas[kNumSenales]{};
  bool nuestras[kNumSenales]{};  // the handler is ours: the signal was not ignored
};
Pregunta enCurso;
volatile sig_atomic_t interrumpida = 0;  // a signal that should have ended the program came back
volatile sig_atomic_t reanudada = 0;     // stopped and continued: the line typed so far is gone

int indice(int senal) {
  for (int i = 0; i < kNumSenales; ++i)
    if (kSenales[i] == senal) return i;
  return -1;
}

sigset_t conjuntoDeSenales() {
  sigset_t s;
  sigemptyset(&s);
  for (int senal : kSenales) sigaddset(&s, senal);
  return s;
}

// Gives the terminal back, then lets the signal do what it did before the
// prompt, which is normally to end the program. Everything here is
// async-signal-safe.
extern "C" void alTerminar(int senal) {
  const int e = errno;
  tcsetattr(enCurso.fd, TCSAFLUSH, &enCurso.antes);
  const int i = indice(senal);
  sigaction(senal, &enCurso.previas[i], nullptr);
  enCurso.nuestras[i] = false;
  interrumpida = 1;
  // Blocked while this handler runs: delivered as soon as it returns.
  raise(senal);
  errno = e;
}

// Ctrl+Z: the terminal echoes again while the program is stopped; once it is
// continued (fg), echo goes off again and the question is shown anew.
extern "C" void alDetener(int senal) {
  const int e = errno;
  tcsetattr(enCurso.fd, TCSAFLUSH, &enCurso.antes);
  const int i = indice(senal);
  struct sigaction nuestra {};
  sigaction(senal, &enCurso.previas[i], &nuestra);
  raise(senal);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, senal);
  pthread_sigmask(SIG_UNBLOCK, &s, nullptr);  // the program stops here...
  pthread_sigmask(SIG_BLOCK, &s, nullptr);    // ...and goes on here after SIGCONT
  sigaction(senal, &nuestra, nullptr);
  tcsetattr(enCurso.fd, TCSAFLUSH, &enCurso.sinEco);
  [[maybe_unused]] const ssize_t w = ::write(enCurso.fd, enCurso.texto, enCurso.largo);
  reanudada = 1;
  errno = e;
}

// Echo off for its lifetime, on the terminal `fd`, with the handlers above in
// place; whatever way the prompt ends, the terminal and the signals are left
// as they were. A signal whose disposition was "ignore" stays ignored: under
// nohup a hangup must change nothing, neither end the prompt nor bring the
// echo back while the password is still being typed.
class EcoApagado {
 public:
  EcoApagado(int fd, const termios& antes, const std::string& pregunta) {
    const sigset_t senales = conjuntoDeSenales();
    sigset_t mascara;
    // No handler may run before its state is complete.
    pthread_sigmask(SIG_BLOCK, &senales, &mascara);
    interrumpida = 0;
    reanudada = 0;
    enCurso.fd = fd;
    enCurso.antes = antes;
    enCurso.sinEco = antes;
    enCurso.sinEco.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    enCurso.sinEco.c_lflag |= ICANON;
    enCurso.texto = pregunta.data();
    enCurso.largo = pregunta.size();
    for (int i = 0; i < kNumSenales; ++i) {
      sigaction(kSenales[i], nullptr, &enCurso.previas[i]);
      enCurso.nuestras[i] = enCurso.previas[i].sa_handler != SIG_IGN;
      if (!enCurso.nuestras[i]) continue;
      struct sigaction sa {};
      sa.sa_handler = kSenales[i] == SIGTSTP ? alDetener : alTerminar;
      sigemptyset(&sa.sa_mask);
      for (int otra : kSenales) sigaddset(&sa.sa_mask, otra);
      // No SA_RESTART: the read returns, and the loop sees what happened.
      sigaction(kSenales[i], &sa, nullptr);
    }
    // Echo goes off before the question appears: whatever is typed once it
    // is on screen is neither shown nor flushed away.
    termios ahora{};
    apagado_ = tcsetattr(fd, TCSAFLUSH, &enCurso.sinEco) == 0 && tcgetattr(fd, &ahora) == 0 &&
               (ahora.c_lflag & ECHO) == 0;
    pthread_sigmask(SIG_SETMASK, &mascara, nullptr);
  }

  ~EcoApagado() {
    const sigset_t senales = conjuntoDeSenales();
    sigset_t mascara;
    // A stop between these steps would turn the echo off again.
    pthread_sigmask(SIG_BLOCK, &senales, &mascara);
    tcsetattr(enCurso.fd, TCSAFLUSH, &enCurso.antes);
    for (int i = 0; i < kNumSenales; ++i)
      if (enCurso.nuestras[i]) sigaction(kSenales[i], &enCurso.previas[i], nullptr);
    enCurso = Pregunta{};
    // What came in meanwhile is delivered now, as it would have been.
    pthread_sigmask(SIG_SETMASK, &mascara, nullptr);
  }

  EcoApagado(const EcoApagado&) = delete;
  EcoApagado& operator=(const EcoApagado&) = delete;

  bool apagado() const { return apagado_; }

 private:
  bool apagado_ = false;
};

}  // namespace

// Asks on the controlling terminal, not on standard input: a script's input
// may be redirected while a person still sits at the terminal.
std::optional<Secret> preguntaEnTerminal(const std::string& pregunta) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Cierra {
    int fd;
    ~Cierra() { ::close(fd); }
  } cierra{fd};
  termios antes;
  if (tcgetattr(fd, &antes) != 0) return std::nullopt;

  Secret linea(kLargoDeContrasena);
  bool larga = false;
  {
    EcoApagado eco(fd, antes, pregunta);
    if (!eco.apagado())
      throw ErrorDeContrasena(
          "no se pudo quitar el eco de la terminal, y la contraseña se vería al teclearla; dela en la variable "
          "ISC_PASSWORD o con --contrasena-archivo");
    [[maybe_unused]] ssize_t w = ::write(fd, pregunta.data(), pregunta.size());
    char c;
    for (;;) {
      const ssize_t n = ::read(fd, &c, 1);
      if (n < 0 && errno == EINTR) {
        if (interrumpida) break;
        if (reanudada) {
          reanudada = 0;
          linea.clear();
          larga = false;
        }
        continue;
      }
      if (n <= 0 || c == '\n') break;
      // The rest of a line too long is read, and dropped, up to its end.
      if (linea.size() < linea.capacity())
        linea.push_back(c);
      else
        larga = true;
    }
    c = 0;
  }
  // The signal's own handler, not ours, let the program go on.
  if (interrumpida) throw ErrorDeContrasena("se interrumpió la pregunta de la contraseña");
  [[maybe_unused]] const ssize_t w = ::write(fd, "\n", 1);
  if (larga) throw contrasenaDemasiadoLarga();
  if (!linea.empty() && linea.view().back() == '\r') linea.truncate(linea.size() - 1);
  return linea;
}

// ------------------------------------------------------------ the password file

Secret leeArchivoDeContrasena(const std::string& archivo) {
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
  // Straight into the buffer that wipes itself, one byte at a time up to the
  // end of the first line: what follows it is never read.
  Secret linea(kLargoDeContrasena);
  for (;;) {
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    if (linea.size() == linea.capacity()) throw contrasenaDemasiadoLarga();
    linea.push_back(c);
  }
  if (!linea.empty() && linea.view().back() == '\r') linea.truncate(linea.size() - 1);
  return linea;
}

}  // namespace tornavel::cli
