#pragma once
// Runs the real program as a child process, the way cron, a shell or a
// desktop would: its own working folder and environment, no controlling
// terminal unless one is asked for, and both output streams captured.

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tornavel::test {

// How a run of the program ended, and what it said.
struct ProgramRun {
  int status = -1;        // exit status; -1 when the child did not exit normally
  int signal = 0;         // the signal that ended the child, when one did
  bool timedOut = false;  // killed after a minute without a word
  // With a terminal: whether it echoed what is typed once the child had ended.
  std::optional<bool> echoAfter;
  std::string out;
  std::string err;
};

// What the person at the child's terminal can do there.
struct Terminal {
  std::function<void(const std::string&)> type;
  // Sends a signal to the job in the terminal's foreground, as `kill %1` or
  // `fg` (SIGCONT) does.
  std::function<void(int)> signal;
  // Whether the terminal echoes what is typed, now.
  std::function<bool()> echoes;
};

// What the harness's shell writes on the terminal when its job stops.
inline constexpr char kJobStopped[] = "[detenido]";

// Another user the child runs as, with that group and no supplementary
// groups, as cron runs an ordinary user's job. Only root can ask for it.
struct RunAs {
  uid_t uid;
  gid_t gid;
};

struct Invocation {
  std::vector<std::string> args;  // after the program name
  std::string cwd;
  // Variables to set (a value) or remove (nothing) on top of this process's
  // environment.
  std::map<std::string, std::optional<std::string>> env;
  // Gives the child a pseudo-terminal as its controlling terminal, and calls
  // this with each piece written to it. The program runs there as the
  // foreground job of a small shell with job control, which says kJobStopped
  // when the job stops.
  std::function<void(const std::string& shown, Terminal& terminal)> terminal;
  // Signals the program starts with ignored, as under nohup.
  std::vector<int> ignoredSignals;
  // Called with everything the child has written to standard error so far,
  // each time it writes more, and a way to send the child a signal, as
  // `kill` from another terminal does.
  std::function<void(const std::string& err, const std::function<void(int)>& signal)> watchErr;
  // Called once the child runs, with the same way to signal it; for a test
  // that watches the child from elsewhere (the server, say) while it runs.
  std::function<void(const std::function<void(int)>& signal)> started;
  // Called once the child runs, with its process id, before `started`.
  std::function<void(pid_t)> running;
  // Who the child runs as; this process's own user when empty. The working
  // folder is entered as that user.
  std::optional<RunAs> user;
};

// The signals `pid` ignores now, as a mask of bits (1 << (signal - 1)).
unsigned long long ignoredSignals(pid_t pid);

// Runs `program` and waits for it. Throws std::runtime_error when it cannot
// be started.
ProgramRun runProgram(const std::string& program, const Invocation& inv);

}  // namespace tornavel::test
