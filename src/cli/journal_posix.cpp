#include "cli/journal.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace tornavel::cli {
namespace {

std::string reason(int error) {
  switch (error) {
    case ENOENT:
      return "no existe la carpeta en la que iría";
    case ENOTDIR:
      return "una parte de la ruta no es una carpeta";
    case EACCES:
    case EPERM:
      return "no hay permiso para escribirlo";
    case EISDIR:
      return "es una carpeta";
    case EROFS:
      return "el sistema de archivos es de solo lectura";
    case ENOSPC:
      return "no queda espacio en el disco";
    default:
      return std::strerror(error);
  }
}

class PosixJournal : public Journal {
 public:
  PosixJournal(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixJournal() override { ::close(fd_); }
  PosixJournal(const PosixJournal&) = delete;
  PosixJournal& operator=(const PosixJournal&) = delete;

  void append(const std::string& text) override {
    // One write: with O_APPEND the system puts it whole at the end of the
    // file, whatever another run appends at the same moment. Written again
    // in pieces, the rest could land after someone else's line.
    ssize_t n;
    do n = ::write(fd_, text.data(), text.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      const int e = errno;
      throw JournalError("no se pudo escribir en el registro " + path_ + ": " + reason(e));
    }
    if (static_cast<std::size_t>(n) != text.size())
      throw JournalError("no se pudo escribir en el registro " + path_ + ": se escribió solo una parte de la línea");
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

std::unique_ptr<Journal> openJournal(const std::string& path) {
  // Without O_NONBLOCK, a named pipe nobody reads would hold the run at the
  // open, before it could say anything. The mode is the umask's, as for a
  // file a shell's ">>" makes: the journal holds no secret.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    const int e = errno;
    throw JournalError("no se puede escribir el registro " + path + ": " + reason(e));
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int e = errno;
    ::close(fd);
    throw JournalError("no se puede escribir el registro " + path + ": " + reason(e));
  }
  return std::make_unique<PosixJournal>(fd, path);
}

std::string machineName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || !*name) return "?";
  return name;
}

std::string userName() {
  // The user the run acts as, not whoever the environment says: cron and
  // su may leave another's USER behind.
  const uid_t uid = ::geteuid();
  if (const passwd* pw = ::getpwuid(uid)) return pw->pw_name;
  return std::to_string(uid);
}

}  // namespace tornavel::cli
