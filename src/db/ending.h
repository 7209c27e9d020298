#pragma once
// A request from outside to end the program: SIGTERM, SIGINT or SIGHUP on
// POSIX systems (a desktop session that ends, systemctl, a package upgrade,
// timeout, Ctrl+C), the console's control events on Windows. The program ends
// as if the operator had closed it: nothing is committed that was not
// already, what is open is rolled back and the connection detached.
//
// The Firebird client library installs handlers of its own for SIGINT and
// SIGTERM at its first call: they shut every attachment down from a thread
// of the library's while the program goes on using them, and leave the
// program running. Ours replace them (`reclaim`), and the program does
// itself what they were for: it rolls back and detaches, and the library's
// own clean-up runs at exit.

#include <chrono>
#include <functional>
#include <optional>

namespace tornavel::db::ending {

// What the program says when it is ended without having finished: the status
// to end with, after saying whatever must be said (a journal's line); nothing
// when the program has finished its own saying and is about to end.
using LastWords = std::function<std::optional<int>()>;

// How long the program may take to end after a request before it is ended
// anyway: a server that stops answering (a hung host, a dropped line) takes
// neither the cancel nor the rollback and detach after it, and the process
// would wait for it without end. On a server, ending the process is safe:
// the server rolls back what a connection that went away left open. A
// second request ends it at once.
inline constexpr std::chrono::milliseconds kGrace{3000};

// Installs the program's handlers. `onRequest` runs once, on a thread of its
// own, after a call into the library that was under way has been cancelled;
// it must only hand the request on to the thread that does the work. Called
// again, it replaces `onRequest`, once a hand-over under way has ended: after
// `install({})` nothing is handed to what the old one reached. `lastWords`
// is what the program says, and the status it ends with, when kGrace runs
// out before it finished; without any, kGrace ends nothing.
void install(std::function<void()> onRequest, LastWords lastWords = {});

// True while a commit has been sent and its answer has not come: a program
// ended now cannot know whether its change was committed.
bool commitUnanswered();

// The database engine runs inside this process (a local path): its code
// cannot be cut short safely, as it shares locks with every other process
// on the same database. From now on no request ends the process before the
// engine has given it back: kGrace does not apply, and no attach is left
// behind.
void engineInProcess();

// True once the program has been asked to end. No change is committed then.
bool requested();

// Asks the program to end, as a signal would; for the paths that are not
// signals (the end of a Windows session), and for tests.
void request();

// Puts the program's handlers back over the library's; the database layer
// calls it after each attach.
void reclaim();

// What an attach left behind by a request to end says.
inline constexpr const char* kEndedWhileConnecting =
    "se pidió terminar el programa mientras se conectaba; no se cambió nada";

// Runs `call` on a thread of its own while the calling thread waits for it
// or for a request to end, whichever comes first; false when the request
// came first (or had come already: `call` is then not made). A call that no
// cancel reaches, an attach to a server that accepts the connection and
// never answers, is so left behind: `call` must own all it uses, and
// `abandoned` runs after it on that thread, whenever it returns.
bool unlessEnded(std::function<void()> call, std::function<void()> abandoned);

// Holds the signals that end the program (SIGTERM, SIGINT, SIGHUP) on the
// calling thread, and so on every thread it starts meanwhile, until
// release() or the end of its life delivers what came. The client library
// takes those signals for handlers of its own at its first attach, which
// shut the engine down under the program's feet; a thread that starts no
// work of its own (the program's helpers, the toolkit's) is started holding
// them, so that only the main thread ever runs a handler, and the main
// thread holds them through a first attach on the engine in this process.
// Nothing on Windows, whose console events are no signals.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld() { release(); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  void release();

 private:
  bool held_ = false;
#ifndef _WIN32
  unsigned char saved_[128] = {};  // the thread's own mask, a sigset_t
#endif
};

// Runs `call` on a thread of its own and waits for it, whatever comes: the
// stack it ran on, with what the call left in its frames, is unmapped then.
void onOwnStack(std::function<void()> call);

// Called once the program has rolled back and detached, as it returns from
// its main routine with `status`, which it returns. A Windows console's
// close, logoff or shutdown event ends the process as soon as its handler
// returns: the handler waits for this, for a few seconds at most. When a
// call was left behind (`unlessEnded`), the process ends here, at once: the
// library's own clean-up at exit would wait for that call, minutes for a
// connect.
int finished(int status);

}  // namespace tornavel::db::ending
