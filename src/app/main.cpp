/*
 * Hands the command line to runTornavel and returns its result as the exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return tornavel::app::runTornavel(argc, argv); }
