#include "db/ending.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "db/busy.h"
#include "db/client.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace tornavel::db::ending {
namespace {

#ifndef _WIN32
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kNumSignals = sizeof kSignals / sizeof kSignals[0];
#endif

struct State {
  // Set around every call into the library, fetches of rows included: no
  // lock there, and none that the thread doing the work could wait on while
  // a cancel travels to the server.
  std::atomic<const ClientApi*> api{nullptr};
  std::atomic<isc_db_handle> inCall{0};  // the attachment a call is under way on
  std::mutex mutex;                      // guards `onRequest` and `installed`
  std::function<void()> onRequest;
  bool installed = false;
  std::atomic<bool> requested{false};
#ifdef _WIN32
  HANDLE finished = nullptr;
#else
  int pipe[2] = {-1, -1};
  bool ours[kNumSignals] = {};  // false: ignored when the program started, and left so
#endif
};

// Never destroyed: a signal may come while the process is ending.
State& state() {
  static auto* const s = new State;
  return *s;
}

// Runs outside any signal handler. A call into the library that is under way
// (a long statement, a server that does not answer) is cancelled, so that
// the thread doing the work comes back to end the program. Only a call under
// way: a cancel sent to an idle attachment would fail its next call, which
// may be the rollback. A call that ends just as it is cancelled leaves that
// to its next call; rollback and detach are made again then (clienttext.h).
void handleRequest() {
  State& s = state();
  if (s.requested.exchange(true)) return;
  const ClientApi* api = s.api.load();
  isc_db_handle h = s.inCall.load();
  if (api && h && api->cancel_operation) {
    ISC_STATUS_ARRAY st = {};
    api->cancel_operation(st, &h, fb_cancel_raise);
  }
  std::function<void()> onRequest;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    onRequest = s.onRequest;
  }
  if (onRequest) onRequest();
}

#ifdef _WIN32

BOOL WINAPI onControl(DWORD event) {
  handleRequest();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // Close, logoff, shutdown: the process ends when this returns.
  if (HANDLE done = state().finished) WaitForSingleObject(done, 4500);
  return TRUE;
}

#else

// Async-signal-safe: one byte into the pipe; the watcher does the rest.
extern "C" void onSignal(int) {
  const int e = errno;
  const unsigned char byte = 1;
  [[maybe_unused]] const ssize_t w = ::write(state().pipe[1], &byte, 1);
  errno = e;
}

void watch() {
  for (;;) {
    unsigned char byte;
    const ssize_t n = ::read(state().pipe[0], &byte, 1);
    if (n == 1)
      handleRequest();
    else if (n < 0 && errno == EINTR)
      continue;
    else
      return;
  }
}

#endif

}  // namespace

void install(std::function<void()> onRequest) {
  State& s = state();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.onRequest = std::move(onRequest);
    if (s.installed) return;
    s.installed = true;
  }
#ifdef _WIN32
  s.finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onControl, TRUE);
#else
  if (::pipe2(s.pipe, O_CLOEXEC) != 0) return;
  ::fcntl(s.pipe[1], F_SETFL, O_NONBLOCK);  // a flood of signals must not block a handler
  for (int i = 0; i < kNumSignals; ++i) {
    struct sigaction old {};
    sigaction(kSignals[i], nullptr, &old);
    // Under nohup a hangup ends nothing; a background job ignores Ctrl+C.
    s.ours[i] = old.sa_handler != SIG_IGN;
  }
  std::thread(watch).detach();
  reclaim();
#endif
}

bool requested() { return state().requested.load(); }

void request() { handleRequest(); }

void reclaim() {
#ifndef _WIN32
  State& s = state();
  if (!s.installed || s.pipe[1] < 0) return;
  for (int i = 0; i < kNumSignals; ++i) {
    if (!s.ours[i]) continue;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(kSignals[i], &sa, nullptr);
  }
#endif
}

void finished() {
#ifdef _WIN32
  if (HANDLE done = state().finished) SetEvent(done);
#endif
}

void callBegins(const ClientApi* api, isc_db_handle attachment) {
  State& s = state();
  s.api.store(api);
  s.inCall.store(attachment);
}

void callEnds() { state().inCall.store(0); }

}  // namespace tornavel::db::ending
