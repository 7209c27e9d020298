// A Windows console program over the database layer's handling of a request
// to end: it installs the handlers as the command line does, raises a console
// control event against itself, and says whether the request arrived, on the
// handler's thread, while the program went on.
//
//   endingproof c       Ctrl+C
//   endingproof break   Ctrl+Break
//
// Exit status 0 when the request was seen, on the handler's own thread; 1
// when not; 2 when the event could not be raised (no console, or one that
// Wine cannot deliver).

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "db/ending.h"

int main(int argc, char** argv) {
  const bool brk = argc > 1 && std::strcmp(argv[1], "break") == 0;
  static std::atomic<DWORD> seenOn{0};
  tornavel::db::ending::install([] { seenOn = GetCurrentThreadId(); });
  // Ctrl+Break reaches a process group; Ctrl+C, every process on the console.
  if (!GenerateConsoleCtrlEvent(brk ? CTRL_BREAK_EVENT : CTRL_C_EVENT, 0)) {
    std::printf("no console event: %lu\n", GetLastError());
    return 2;
  }
  for (int i = 0; i < 100 && !tornavel::db::ending::requested(); ++i) Sleep(50);
  const bool seen = tornavel::db::ending::requested();
  std::printf("%s: %s, on %s\n", brk ? "Ctrl+Break" : "Ctrl+C", seen ? "pedido recibido" : "nada",
              seenOn != 0 && seenOn != GetCurrentThreadId() ? "otro hilo" : "este hilo");
  tornavel::db::ending::finished(0);
  return seen && seenOn != 0 && seenOn != GetCurrentThreadId() ? 0 : 1;
}
