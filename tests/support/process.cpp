#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace tornavel::test {
namespace {

std::vector<std::string> childEnvironment(const std::map<std::string, std::optional<std::string>>& changes) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const std::size_t eq = kv.find('=');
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

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The child's arguments and environment as execve takes them. Everything the
// child needs is prepared before the fork: between fork and exec it may only
// make async-signal-safe calls (the parent has other threads).
struct ExecArgs {
  ExecArgs(const std::string& program, const Invocation& inv) : args{program}, env(childEnvironment(inv.env)) {
    args.insert(args.end(), inv.args.begin(), inv.args.end());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  ExecArgs(const ExecArgs&) = delete;
  ExecArgs& operator=(const ExecArgs&) = delete;

  std::vector<std::string> args, env;
  std::vector<char*> argv, envp;
};

// Standard output and error, and the pseudo-terminal when one is asked for.
struct Channels {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  int master = -1;
  // Held open so that the master does not read as hung up before the child
  // has opened its side.
  int parentSlave = -1;
  std::string slaveName;
};

Channels openChannels(bool terminal) {
  Channels c;
  if (::pipe2(c.out, O_CLOEXEC) != 0 || ::pipe2(c.err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (terminal) {
    c.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (c.master < 0 || ::grantpt(c.master) != 0 || ::unlockpt(c.master) != 0)
      throw std::runtime_error("no pseudo-terminal");
    c.slaveName = ::ptsname(c.master);
    c.parentSlave = ::open(c.slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  return c;
}

[[noreturn]] void execChild(const ExecArgs& a, const Channels& c, int devNull, const std::string& cwd) {
  // A new session has no controlling terminal, as under cron.
  ::setsid();
  if (!c.slaveName.empty()) {
    const int slave = ::open(c.slaveName.c_str(), O_RDWR);
    if (slave < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(126);
    ::close(slave);
  }
  ::dup2(devNull, 0);
  ::dup2(c.out[1], 1);
  ::dup2(c.err[1], 2);
  if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
  ::execve(a.argv[0], a.argv.data(), a.envp.data());
  ::_exit(127);
}

// Reads what the child writes until it has closed both output streams.
void collect(pid_t pid, Channels& c, const Invocation& inv, Outcome& result) {
  int fds[3] = {c.out[0], c.err[0], c.master};
  std::string* sinks[2] = {&result.out, &result.err};
  const auto type = [&](const std::string& text) {
    if (c.master >= 0 && ::write(c.master, text.data(), text.size()) < 0) throw std::runtime_error("cannot type");
  };
  // A child that hangs would hang the suite; after a minute without a word
  // it is killed and the test fails on its status.
  constexpr int kSilenceLimitMs = 60000;
  while (fds[0] >= 0 || fds[1] >= 0) {
    pollfd p[3];
    int n = 0;
    int which[3];
    for (int i = 0; i < 3; ++i)
      if (fds[i] >= 0) {
        p[n] = {fds[i], POLLIN, 0};
        which[n++] = i;
      }
    const int r = ::poll(p, static_cast<nfds_t>(n), kSilenceLimitMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    for (int k = 0; k < n; ++k) {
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
  c.master = -1;
  closeFd(c.parentSlave);
}

}  // namespace

Outcome runProgram(const std::string& program, const Invocation& inv) {
  const ExecArgs args(program, inv);
  Channels c = openChannels(static_cast<bool>(inv.terminal));
  const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) execChild(args, c, devNull, inv.cwd);
  ::close(devNull);
  ::close(c.out[1]);
  ::close(c.err[1]);

  Outcome result;
  collect(pid, c, inv, result);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace tornavel::test
