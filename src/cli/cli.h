#pragma once
// Tornavel without its window: the same two queue operations, and a count of
// the queue, for scheduled and scripted use. Results go to standard output,
// errors to standard error, and the exit status tells the class of failure.

namespace tornavel::cli {

// Runs the command the arguments name; returns the exit status. Creates no
// application object of the windowing toolkit and needs no display.
int runCli(int argc, char** argv);

}  // namespace tornavel::cli
