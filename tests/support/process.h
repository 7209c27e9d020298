#pragma once
// Runs the real program as a child process, the way cron, a shell or a
// desktop would: its own working folder and environment, no controlling
// terminal unless one is asked for, and both output streams captured.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tornavel::test {

struct Outcome {
  int status = -1;  // exit status; -1 when the child did not exit normally
  std::string out;
  std::string err;
};

struct Invocation {
  std::vector<std::string> args;  // after the program name
  std::string cwd;
  // Variables to set (a value) or remove (nothing) on top of this process's
  // environment.
  std::map<std::string, std::optional<std::string>> env;
  // Gives the child a pseudo-terminal as its controlling terminal, and calls
  // this with each piece the child writes to it, and a way to type into it.
  std::function<void(const std::string& shown, const std::function<void(const std::string&)>& type)> terminal;
};

// Runs `program` and waits for it. Throws std::runtime_error when it cannot
// be started.
Outcome runProgram(const std::string& program, const Invocation& inv);

}  // namespace tornavel::test
