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

#include <functional>

namespace tornavel::db::ending {

// Installs the program's handlers. `onRequest` runs once, on a thread of its
// own, after a call into the library that was under way has been cancelled;
// it must only hand the request on to the thread that does the work.
void install(std::function<void()> onRequest);

// True once the program has been asked to end. No change is committed then.
bool requested();

// Asks the program to end, as a signal would; for the paths that are not
// signals (the end of a Windows session), and for tests.
void request();

// Puts the program's handlers back over the library's; the database layer
// calls it after each attach.
void reclaim();

// Called once the program has rolled back and detached, as it returns from
// its main routine. A Windows console's close, logoff or shutdown event ends
// the process as soon as its handler returns: the handler waits for this,
// for a few seconds at most. Elsewhere it does nothing.
void finished();

}  // namespace tornavel::db::ending
