#pragma once
// Tornavel without its window: the same two queue operations, and a count of
// the queue, for scheduled and scripted use. Results go to standard output,
// errors to standard error, and the exit status tells the class of failure.

namespace tornavel::cli {

// Exit statuses, one per class of failure, so that a script can tell what
// went wrong without reading the text. Scripts rely on these numbers.
enum ExitStatus : int {
  kDone = 0,        // committed, simulated or counted
  kUnexpected = 1,  // anything the other classes do not name
  kUsage = 2,       // the command line itself is wrong
  kSettings = 3,    // Sondel's settings or Microsip's catalogue
  kLogin = 4,       // no password, or the login failed
  kFailed = 5,      // the statement failed and was rolled back
  kJournal = 6,     // the journal cannot be written: nothing was done
  kOutput = 7,      // done, but its result could not be written out
  kUncertain = 8,   // ended while the commit went unanswered: whether it stands is not known
};

// Runs the command the arguments name; returns the exit status. Creates no
// application object of the windowing toolkit and needs no display.
int runCli(int argc, char** argv);

}  // namespace tornavel::cli
