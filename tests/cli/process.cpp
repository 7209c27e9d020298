/*
 * Runs a program as a child process and returns its exit status with all it wrote to standard
 * output and standard error. runProgram prepares arguments, environment, pipes and an optional
 * pseudo-terminal, then forks; the child wires these up and execs, while the parent polls the
 * descriptors. Pipe output is collected in the result, and terminal output goes to the caller's
 * callback, which can type an answer back. The child is waited for only after the descriptors are
 * closed.
 */
#include "cli/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace tornavel::test {
namespace {

// Starts from this process's own variables and applies the changes: a value sets or replaces a
// variable, an empty optional removes it.
std::vector<std::string> childEnvironment(const std::map<std::string, std::optional<std::string>>& changes) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const std::size_t eq = kv.find('=');
    // Splits at the first equals sign only, so A=b=c keeps b=c as its value.
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [name, value] : changes) {
    if (value)
      vars[name] = *value;
    else
      vars.erase(name);
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

// Marks the descriptor as closed with -1, which the poll loop skips and which makes a second call
// harmless.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

Outcome runProgram(const std::string& program, const Invocation& inv) {
  // Everything the child needs is prepared here: between fork and exec it
  // may only make async-signal-safe calls (the parent has other threads).
  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), inv.args.begin(), inv.args.end());
  std::vector<char*> argv;
  // These pointers lead into argStore's strings, so the vector must not change from here until the
  // exec.
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore = childEnvironment(inv.env);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  int master = -1;
  int parentSlave = -1;
  std::string slaveName;
  if (inv.terminal) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
      throw std::runtime_error("no pseudo-terminal");
    // Copied at once, because ptsname returns a buffer that a later call may overwrite.
    slaveName = ::ptsname(master);
    // Held open so that the master does not read as hung up before the
    // child has opened its side.
    parentSlave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A new session has no controlling terminal, as under cron.
    ::setsid();
    if (!slaveName.empty()) {
      const int slave = ::open(slaveName.c_str(), O_RDWR);
      if (slave < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(126);
      ::close(slave);
    }
    ::dup2(devNull, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    // Done before the exec, so a relative program path is resolved against the new folder. Status
    // 126 means that the set-up failed, 127 that the exec did.
    if (!inv.cwd.empty() && ::chdir(inv.cwd.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(devNull);
  ::close(outPipe[1]);
  ::close(errPipe[1]);

  Outcome result;
  int fds[3] = {outPipe[0], errPipe[0], master};
  std::string* sinks[2] = {&result.out, &result.err};
  const auto type = [&](const std::string& text) {
    if (master >= 0 && ::write(master, text.data(), text.size()) < 0) throw std::runtime_error("cannot type");
  };
  // A child that hangs would hang the suite; after a minute without a word
  // it is killed and the test fails on its status.
  constexpr int kSilenceLimitMs = 60000;
  // Only the two pipes keep the loop going. The terminal cannot, since parentSlave keeps it from
  // hanging up.
  while (fds[0] >= 0 || fds[1] >= 0) {
    pollfd p[3];
    int n = 0;
    int which[3];
    for (int i = 0; i < 3; ++i)
      if (fds[i] >= 0) {
        p[n] = {fds[i], POLLIN, 0};
        // Maps the packed poll slot back to its descriptor: once standard output is closed, slot 0
        // is standard error and which[0] is 1.
        which[n++] = i;
      }
    const int r = ::poll(p, static_cast<nfds_t>(n), kSilenceLimitMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    for (int k = 0; k < n; ++k) {
      // A hang-up is read too, since bytes may still be waiting; the descriptor is closed when
      // read returns nothing.
      if (!(p[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t got = ::read(fds[which[k]], buf, sizeof buf);
      if (got <= 0) {
        closeFd(fds[which[k]]);
        continue;
      }
      const std::string piece(buf, static_cast<std::size_t>(got));
      if (which[k] == 2)
        inv.terminal(piece, type);
      else
        sinks[which[k]]->append(piece);
    }
  }
  closeFd(fds[0]);
  closeFd(fds[1]);
  closeFd(fds[2]);
  closeFd(parentSlave);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal, such as the SIGKILL above, gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace tornavel::test
