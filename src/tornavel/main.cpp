#include "app/startup.h"
#include "cli/cli.h"

// Without arguments the program is the window; with any, it is the command
// line, decided before anything of the windowing toolkit exists.
int main(int argc, char** argv) {
  if (argc > 1) return tornavel::cli::runCli(argc, argv);
  return tornavel::app::runTornavel(argc, argv);
}
