#include "cli/console.h"

#include <cerrno>
#include <clocale>
#include <cstring>

#include "text/codepage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#endif

namespace tornavel::cli {
namespace {

// The texts are composed for message boxes, where CR LF and a CR alone both
// break the line; on a terminal a CR alone would write over what came before.
std::string asLines(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Why standard output could not be written, once it could not: the run's
// result line is then lost, though what the run did stands.
std::optional<int> outputLost;

// Standard output was closed when the program started, and the null device
// stands in for it: nothing written there is seen.
bool stdoutClosed = false;

std::string reasonOf(int error) {
  switch (error) {
    case ENOSPC:
      return "no queda espacio en el disco";
    case EBADF:
      return "no está abierta";
    case EPIPE:
      return "nadie la lee ya (la tubería se cerró)";
    case 0:
      return "error de escritura";
    default:
      return std::strerror(error);
  }
}

#ifdef _WIN32
// The program belongs to the window subsystem, so it starts with no console
// of its own: what is not redirected goes to the console it was started from.
void useParentConsole() {
  const auto valid = [](DWORD std) {
    const HANDLE h = GetStdHandle(std);
    return h != nullptr && h != INVALID_HANDLE_VALUE;
  };
  const bool outOk = valid(STD_OUTPUT_HANDLE);
  const bool errOk = valid(STD_ERROR_HANDLE);
  if ((outOk && errOk) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  SetConsoleOutputCP(CP_UTF8);
  if (!outOk) std::freopen("CONOUT$", "w", stdout);
  if (!errOk) std::freopen("CONOUT$", "w", stderr);
}
#endif

#ifndef _WIN32
// A program started with 0, 1 or 2 closed, as some schedulers and daemons
// start one, would give those numbers to the first files it opens (the
// journal, the password file) and write its results and errors into them.
// False when the null device cannot take their place.
bool takeClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest number free is `fd` itself.
    if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) return false;
    if (fd == STDOUT_FILENO) stdoutClosed = true;
  }
  return true;
}
#endif

}  // namespace

// Texts are UTF-8. A Windows console shows them right only as UTF-16, in
// whatever code page it is in; a file or a pipe gets the UTF-8 bytes.
void write(std::FILE* stream, const std::string& text) {
#ifdef _WIN32
  const HANDLE h = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (h && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
    std::fflush(stream);
    const std::wstring wide = utf8ToWide(text);
    DWORD written = 0;
    if (WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) return;
  }
#endif
  if (stream == stdout && stdoutClosed) {
    if (!outputLost) outputLost = EBADF;
    return;
  }
  errno = 0;
  const bool written = std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
  if (!written && stream == stdout && !outputLost) outputLost = errno;
}

void printError(const std::string& text) { write(stderr, "tornavel: " + asLines(text) + "\n"); }

// As the system's own tools do: the line that matters, and where the whole
// usage is.
void printUsageError(const std::string& text) {
  write(stderr, "tornavel: " + text + "\nPruebe «tornavel --help» para más información.\n");
}

void printResult(const std::string& text) { write(stdout, text + "\n"); }

std::optional<std::string> lostOutput() {
  if (!outputLost) return std::nullopt;
  return reasonOf(*outputLost);
}

// False when the run cannot start safely.
bool prepareConsole() {
#ifdef _WIN32
  useParentConsole();
#else
  if (!takeClosedStandardStreams()) return false;
  // A reader that went away is a failed write like any other, said and
  // journaled, not a signal that ends the run without its line.
  std::signal(SIGPIPE, SIG_IGN);
  // No toolkit takes the user's locale here, and the Firebird client reads
  // it once, at its first call, for the encoding of file names: without it
  // an accented company's file could not be named.
  std::setlocale(LC_CTYPE, "");
#endif
  return true;
}

}  // namespace tornavel::cli
