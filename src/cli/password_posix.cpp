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

std::string reason(int error) {
  switch (error) {
    case ENOENT:
      return "no existe";
    case EACCES:
      return "no hay permiso para leerlo";
    case EISDIR:
      return "es una carpeta";
    default:
      return std::strerror(error);
  }
}

std::string userName(uid_t uid) {
  if (const passwd* pw = ::getpwuid(uid)) return pw->pw_name;
  return std::to_string(uid);
}

// ---------------------------------------------------------------- the prompt

// The signals that end the program (SIGINT, SIGQUIT, SIGTERM, SIGHUP) and the
// one that stops it (SIGTSTP) while echo is off. Each leaves the terminal as
// it was before the prompt.
constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// What the handlers need while the prompt is in force; fd is -1 otherwise.
struct Prompt {
  int fd = -1;
  termios before{};
  termios noEcho{};
  const char* text = nullptr;
  std::size_t length = 0;
  struct sigaction previous[kSignalCount] = {};
  bool ourActions[kSignalCount]{};  // the handler is ours: the signal was not ignored
};
Prompt current;
volatile sig_atomic_t interrupted = 0;  // a signal that should have ended the program came back
volatile sig_atomic_t resumed = 0;      // stopped and continued: the line typed so far is gone

int signalIndex(int sig) {
  for (int i = 0; i < kSignalCount; ++i)
    if (kSignals[i] == sig) return i;
  return -1;
}

sigset_t signalSet() {
  sigset_t s;
  sigemptyset(&s);
  for (int sig : kSignals) sigaddset(&s, sig);
  return s;
}

// Gives the terminal back, then lets the signal do what it did before the
// prompt, which is normally to end the program. Everything here is
// async-signal-safe.
extern "C" void onTerminate(int sig) {
  const int e = errno;
  tcsetattr(current.fd, TCSAFLUSH, &current.before);
  const int i = signalIndex(sig);
  sigaction(sig, &current.previous[i], nullptr);
  current.ourActions[i] = false;
  interrupted = 1;
  // Blocked while this handler runs: delivered as soon as it returns.
  raise(sig);
  errno = e;
}

// Ctrl+Z: the terminal echoes again while the program is stopped; once it is
// continued (fg), echo goes off again and the question is shown anew.
extern "C" void onStop(int sig) {
  const int e = errno;
  tcsetattr(current.fd, TCSAFLUSH, &current.before);
  const int i = signalIndex(sig);
  struct sigaction ours = {};
  sigaction(sig, &current.previous[i], &ours);
  raise(sig);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, sig);
  pthread_sigmask(SIG_UNBLOCK, &s, nullptr);  // the program stops here...
  pthread_sigmask(SIG_BLOCK, &s, nullptr);    // ...and goes on here after SIGCONT
  sigaction(sig, &ours, nullptr);
  tcsetattr(current.fd, TCSAFLUSH, &current.noEcho);
  [[maybe_unused]] const ssize_t w = ::write(current.fd, current.text, current.length);
  resumed = 1;
  errno = e;
}

// Echo off for its lifetime, on the terminal `fd`, with the handlers above in
// place; whatever way the prompt ends, the terminal and the signals are left
// as they were. A signal whose disposition was "ignore" stays ignored: under
// nohup a hangup must change nothing, neither end the prompt nor bring the
// echo back while the password is still being typed.
class EchoOff {
 public:
  EchoOff(int fd, const termios& before, const std::string& prompt) {
    const sigset_t signals = signalSet();
    sigset_t mask;
    // No handler may run before its state is complete.
    pthread_sigmask(SIG_BLOCK, &signals, &mask);
    interrupted = 0;
    resumed = 0;
    current.fd = fd;
    current.before = before;
    current.noEcho = before;
    current.noEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    current.noEcho.c_lflag |= ICANON;
    current.text = prompt.data();
    current.length = prompt.size();
    for (int i = 0; i < kSignalCount; ++i) {
      sigaction(kSignals[i], nullptr, &current.previous[i]);
      current.ourActions[i] = current.previous[i].sa_handler != SIG_IGN;
      if (!current.ourActions[i]) continue;
      struct sigaction sa = {};
      sa.sa_handler = kSignals[i] == SIGTSTP ? onStop : onTerminate;
      sigemptyset(&sa.sa_mask);
      for (int other : kSignals) sigaddset(&sa.sa_mask, other);
      // No SA_RESTART: the read returns, and the loop sees what happened.
      sigaction(kSignals[i], &sa, nullptr);
    }
    // Echo goes off before the question appears: whatever is typed once it
    // is on screen is neither shown nor flushed away.
    termios now{};
    off_ = tcsetattr(fd, TCSAFLUSH, &current.noEcho) == 0 && tcgetattr(fd, &now) == 0 && (now.c_lflag & ECHO) == 0;
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  }

  ~EchoOff() {
    const sigset_t signals = signalSet();
    sigset_t mask;
    // A stop between these steps would turn the echo off again.
    pthread_sigmask(SIG_BLOCK, &signals, &mask);
    tcsetattr(current.fd, TCSAFLUSH, &current.before);
    for (int i = 0; i < kSignalCount; ++i)
      if (current.ourActions[i]) sigaction(kSignals[i], &current.previous[i], nullptr);
    current = Prompt{};
    // What came in meanwhile is delivered now, as it would have been.
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  }

  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

  bool off() const { return off_; }

 private:
  bool off_ = false;
};

}  // namespace

// Asks on the controlling terminal, not on standard input: a script's input
// may be redirected while a person still sits at the terminal.
std::optional<Secret> askAtTerminal(const std::string& prompt) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  termios before;
  if (tcgetattr(fd, &before) != 0) return std::nullopt;

  Secret line(kMaxPasswordBytes);
  bool tooLong = false;
  {
    EchoOff echo(fd, before, prompt);
    if (!echo.off())
      throw PasswordError(
          "no se pudo quitar el eco de la terminal, y la contraseña se vería al teclearla; dela en la variable "
          "ISC_PASSWORD o con --contrasena-archivo");
    [[maybe_unused]] ssize_t w = ::write(fd, prompt.data(), prompt.size());
    char c;
    for (;;) {
      const ssize_t n = ::read(fd, &c, 1);
      if (n < 0 && errno == EINTR) {
        if (interrupted) break;
        if (resumed) {
          resumed = 0;
          line.clear();
          tooLong = false;
        }
        continue;
      }
      if (n <= 0 || c == '\n') break;
      // The rest of a line too long is read, and dropped, up to its end.
      if (line.size() < line.capacity())
        line.push_back(c);
      else
        tooLong = true;
    }
    c = 0;
  }
  // The signal's own handler, not ours, let the program go on.
  if (interrupted) throw PasswordError("se interrumpió la pregunta de la contraseña");
  [[maybe_unused]] const ssize_t w = ::write(fd, "\n", 1);
  if (tooLong) throw passwordTooLong();
  if (!line.empty() && line.view().back() == '\r') line.truncate(line.size() - 1);
  return line;
}

// ------------------------------------------------------------ the password file

Secret readPasswordFile(const std::string& file) {
  // Without O_NONBLOCK, a named pipe that nobody writes to would block the
  // open itself, before the check below could refuse it. Symbolic links are
  // followed: what counts is the file actually opened.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    throw PasswordError("no se puede leer el archivo de contraseña " + file + ": " + reason(e));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // The owner and permissions of the file actually opened, not of whatever
  // the name points to a moment later.
  struct stat st = {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    throw PasswordError("el archivo de contraseña " + file + " no es un archivo normal");
  // As ssh does for its keys: another user could have put any password
  // there, or may read it back whenever the mode lets them.
  if (st.st_uid != ::geteuid() && st.st_uid != 0)
    throw PasswordError("el archivo de contraseña " + file + " es del usuario " + userName(st.st_uid) +
                        ": debe ser suyo o de root");
  if (st.st_mode & 077)
    throw PasswordError("el archivo de contraseña " + file + " tiene permisos " + octal(st.st_mode) +
                        ": otros usuarios pueden leerlo o cambiarlo; déjelo solo para su dueño (chmod 600 " + file +
                        ")");
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int e = errno;
    throw PasswordError("no se puede leer el archivo de contraseña " + file + ": " + reason(e));
  }
  // Straight into the buffer that wipes itself, one byte at a time up to the
  // end of the first line: what follows it is never read.
  Secret line(kMaxPasswordBytes);
  for (;;) {
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    if (line.size() == line.capacity()) throw passwordTooLong();
    line.push_back(c);
  }
  if (!line.empty() && line.view().back() == '\r') line.truncate(line.size() - 1);
  return line;
}

}  // namespace tornavel::cli
