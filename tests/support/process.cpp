#include "support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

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
  // Each program a test starts is told apart by this, not by its process id
  // alone: on a busy machine the ids come round again within a run, and the
  // memory check names each traced process's log by both.
  static std::atomic<unsigned> started{0};
  vars["TORNAVEL_TEST_RUN"] = std::to_string(::getpid()) + "-" + std::to_string(++started);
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

void setDisposition(int sig, void (*handler)(int)) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  ::sigaction(sig, &sa, nullptr);
}

// In the child, after fork: async-signal-safe calls only. The program starts
// as from a desktop or an interactive shell, whatever the suite itself was
// started under: nohup ignores SIGHUP, and a non-interactive shell's
// background jobs ignore SIGINT and SIGQUIT; inherited, those would keep the
// program from ever seeing the signals the tests send it. Only what the test
// asks for is ignored.
[[noreturn]] void execProgram(char* const argv[], char* const envp[], const std::vector<int>& ignored) {
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) setDisposition(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : ignored) setDisposition(sig, SIG_IGN);
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

// A shell with job control in the terminal's session, as a person at a
// terminal has: the program runs as the foreground job in a process group of
// its own, so that it can be stopped (the group is not orphaned) and
// continued. The shell ends as its job ended, with its status or its signal.
[[noreturn]] void runAsJob(int tty, char* const argv[], char* const envp[], const std::vector<int>& ignored) {
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);  // Ctrl+\ leaves no core file behind
  const pid_t job = ::fork();
  if (job < 0) ::_exit(126);
  if (job == 0) {
    ::setpgid(0, 0);
    // The job takes the terminal before it runs; meanwhile it is not yet in
    // the foreground, where asking for the terminal would stop it.
    setDisposition(SIGTTOU, SIG_IGN);
    ::tcsetpgrp(tty, ::getpid());
    setDisposition(SIGTTOU, SIG_DFL);
    ::close(tty);
    execProgram(argv, envp, ignored);
  }
  ::setpgid(job, job);
  for (;;) {
    int status = 0;
    if (::waitpid(job, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      ::_exit(126);
    }
    if (WIFSTOPPED(status)) {
      static constexpr char kNotice[] = "\n[detenido]\n";
      [[maybe_unused]] const ssize_t w = ::write(tty, kNotice, sizeof kNotice - 1);
      continue;
    }
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    const int sig = WTERMSIG(status);
    setDisposition(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::kill(::getpid(), sig);
    ::_exit(126);
  }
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

[[noreturn]] void execChild(const ExecArgs& a, const Channels& c, int devNull, const Invocation& inv) {
  // A new session has no controlling terminal, as under cron.
  ::setsid();
  int tty = -1;
  if (!c.slaveName.empty()) {
    tty = ::open(c.slaveName.c_str(), O_RDWR);
    if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) ::_exit(126);
  }
  ::dup2(devNull, 0);
  ::dup2(c.out[1], 1);
  ::dup2(c.err[1], 2);
  // Groups first: once the user has changed, they can no longer be dropped.
  if (inv.user && (::setgroups(0, nullptr) != 0 || ::setgid(inv.user->gid) != 0 || ::setuid(inv.user->uid) != 0))
    ::_exit(126);
  if (!inv.cwd.empty() && ::chdir(inv.cwd.c_str()) != 0) ::_exit(126);
  if (tty >= 0) runAsJob(tty, a.argv.data(), a.envp.data(), inv.ignoredSignals);
  execProgram(a.argv.data(), a.envp.data(), inv.ignoredSignals);
}

bool echoes(const Channels& c) {
  termios t{};
  return ::tcgetattr(c.parentSlave, &t) == 0 && (t.c_lflag & ECHO) != 0;
}

// Reads what the child writes until it has closed both output streams.
void collect(pid_t pid, Channels& c, const Invocation& inv, ProgramRun& result) {
  int fds[3] = {c.out[0], c.err[0], c.master};
  std::string* sinks[2] = {&result.out, &result.err};
  Terminal terminal{[&](const std::string& text) {
                      if (c.master >= 0 && ::write(c.master, text.data(), text.size()) < 0)
                        throw std::runtime_error("cannot type");
                    },
                    [&](int sig) {
                      const pid_t job = ::tcgetpgrp(c.master);
                      if (job <= 0 || ::kill(-job, sig) != 0) throw std::runtime_error("no job to signal");
                    },
                    [&] { return echoes(c); }};
  const std::function<void(int)> signalChild = [pid](int sig) { ::kill(pid, sig); };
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
      result.timedOut = true;
      if (c.master >= 0) {
        const pid_t job = ::tcgetpgrp(c.master);
        if (job > 0) ::kill(-job, SIGKILL);
      }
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
      if (which[k] == 2) {
        inv.terminal(piece, terminal);
        continue;
      }
      sinks[which[k]]->append(piece);
      if (which[k] == 1 && inv.watchErr) inv.watchErr(result.err, signalChild);
    }
  }
  closeFd(fds[0]);
  closeFd(fds[1]);
  if (fds[2] < 0) c.master = -1;  // the terminal hung up and was closed above
}

// Once the child has ended: what the terminal was left like, then closed.
void closeTerminal(Channels& c, ProgramRun& result) {
  if (c.parentSlave >= 0) result.echoAfter = echoes(c);
  closeFd(c.master);
  closeFd(c.parentSlave);
}

}  // namespace

unsigned long long ignoredSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigIgn:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  throw std::runtime_error("no SigIgn for process " + std::to_string(pid));
}

ProgramRun runProgram(const std::string& program, const Invocation& inv) {
  const ExecArgs args(program, inv);
  Channels c = openChannels(static_cast<bool>(inv.terminal));
  const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) execChild(args, c, devNull, inv);
  ::close(devNull);
  ::close(c.out[1]);
  ::close(c.err[1]);

  if (inv.running) inv.running(pid);
  if (inv.started) inv.started([pid](int sig) { ::kill(pid, sig); });
  ProgramRun result;
  collect(pid, c, inv, result);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  closeTerminal(c, result);
  return result;
}

}  // namespace tornavel::test
