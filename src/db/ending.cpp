#include "db/ending.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "db/endingcall.h"
#include "db/client.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tornavel::db::ending {
namespace {

#ifndef _WIN32
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kNumSignals = sizeof kSignals / sizeof kSignals[0];
#endif

// A call that `unlessEnded` runs, and what its waiter waits for.
struct Pending {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  bool abandoned = false;
};

struct State {
  std::mutex mutex;    // guards `installed` and `waiting`
  std::mutex handing;  // held while `onRequest` or `lastWords` is changed, or `onRequest` runs
  std::function<void()> onRequest;
  LastWords lastWords;
  std::mutex ending;  // guards `finishing` and `hurry`
  std::condition_variable endingChanged;
  bool finishing = false;  // finished() was reached
  bool hurry = false;      // a second request: no grace
  std::atomic<bool> engineInProcess{false};
  bool installed = false;
  std::vector<std::shared_ptr<Pending>> waiting;  // the calls `unlessEnded` waits for, one a thread
  std::atomic<bool> requested{false};
  // Set by the handler itself: the thread a signal interrupts knows of the
  // request as soon as the handler returns, before the watcher takes it.
  std::atomic<bool> signalled{false};
  std::atomic<int> leftBehind{0};  // calls abandoned and not yet returned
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
// to its next call; rollback and detach are made again then (endingcall.h).
// Ends the process with `status` now, whatever its threads are doing; the
// client library's clean-up at exit would wait for the call under way.
[[noreturn]] void endNow(int status) {
  std::fflush(nullptr);
#ifdef _WIN32
  // Not ExitProcess: it runs the client library's clean-up too.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
#endif
  _exit(status);
}

// After a request, the program has kGrace to finish (or until a second
// request); then it says its last words and is ended, unless an engine in
// the process holds it or the program has finished its saying meanwhile.
void awaitEnd() {
  State& s = state();
  {
    std::unique_lock<std::mutex> lock(s.ending);
    s.endingChanged.wait_for(lock, kGrace, [&] { return s.finishing || s.hurry; });
    if (s.finishing) return;
  }
  if (s.engineInProcess.load()) return;
  LastWords words;
  {
    std::lock_guard<std::mutex> lock(s.handing);
    words = s.lastWords;
  }
  // A program that installed none (a test asking itself to end) goes on.
  if (!words) return;
  if (const std::optional<int> status = words()) endNow(*status);
}

void hurry() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.ending);
  s.hurry = true;
  s.endingChanged.notify_all();
}

void handleRequest() {
  State& s = state();
  if (s.requested.exchange(true)) {
    hurry();
    return;
  }
  std::thread(awaitEnd).detach();
  isc_db_handle h = callUnderWay.attachment.load(std::memory_order_acquire);
  const ClientApi* api = callUnderWay.api.load(std::memory_order_acquire);
  if (api && h && api->cancel_operation) {
    ISC_STATUS_ARRAY st = {};
    errno = 0;  // as for every call into the library (clientcall.h)
    api->cancel_operation(st, &h, fb_cancel_raise);
  }
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const std::shared_ptr<Pending>& p : s.waiting) {
      // Under the waiter's own lock: it reads `requested` under it.
      std::lock_guard<std::mutex> waiter(p->mutex);
      p->changed.notify_all();
    }
  }
  // Held while it runs: whoever replaces it (the last `install`, as the
  // application object goes) waits for a hand-over already under way.
  std::lock_guard<std::mutex> lock(s.handing);
  if (s.onRequest) s.onRequest();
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

static_assert(std::atomic<bool>::is_always_lock_free, "a handler may only store to a lock-free atomic");

// Async-signal-safe: the request marked, one byte into the pipe; the
// watcher does the rest.
extern "C" void onSignal(int) {
  const int e = errno;
  state().signalled.store(true);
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

void install(std::function<void()> onRequest, LastWords lastWords) {
  State& s = state();
  {
    std::lock_guard<std::mutex> lock(s.handing);
    s.onRequest = std::move(onRequest);
    s.lastWords = std::move(lastWords);
  }
  {
    std::lock_guard<std::mutex> lock(s.mutex);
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
    struct sigaction old = {};
    sigaction(kSignals[i], nullptr, &old);
    // Under nohup a hangup ends nothing; a background job ignores Ctrl+C.
    s.ours[i] = old.sa_handler != SIG_IGN;
  }
  {
    const SignalsHeld held;  // the watcher, and the threads it starts, never run a handler
    std::thread(watch).detach();
  }
  reclaim();
#endif
}

bool requested() {
  const State& s = state();
  return s.signalled.load() || s.requested.load();
}

bool commitUnanswered() { return commitUnderWay.load(); }

void engineInProcess() { state().engineInProcess.store(true); }

void request() { handleRequest(); }

void reclaim() {
#ifndef _WIN32
  State& s = state();
  if (!s.installed || s.pipe[1] < 0) return;
  for (int i = 0; i < kNumSignals; ++i) {
    struct sigaction sa = {};
    // The library takes SIGINT and SIGTERM whatever they were: one that was
    // ignored when the program started is ignored again.
    sa.sa_handler = s.ours[i] ? onSignal : SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(kSignals[i], &sa, nullptr);
  }
#endif
}

namespace {

#ifndef _WIN32
// A thread on a stack of its own, unmapped once the thread has been joined:
// the library leaves what it was handed (the password) in its frames, and
// on a stack of the system's, kept for the next thread, nothing would ever
// write over them.
class Worker {
 public:
  explicit Worker(std::function<void()> body) {
    void* map =
        ::mmap(nullptr, kGuard + kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (map == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
    map_ = map;
    ::mprotect(map_, kGuard, PROT_NONE);  // below the stack, which grows down
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, static_cast<char*>(map_) + kGuard, kStack);
    auto* owned = new std::function<void()>(std::move(body));
    const int e = pthread_create(&thread_, &attr, run, owned);
    pthread_attr_destroy(&attr);
    if (e != 0) {
      delete owned;
      ::munmap(map_, kGuard + kStack);
      throw std::system_error(e, std::generic_category(), "pthread_create");
    }
  }
  void join() {
    pthread_join(thread_, nullptr);
    ::munmap(map_, kGuard + kStack);
  }
  // Left to return whenever it does; its stack stays with the process.
  void leave() { pthread_detach(thread_); }

 private:
  static constexpr std::size_t kStack = std::size_t{8} << 20;
  static constexpr std::size_t kGuard = std::size_t{64} << 10;
  static void* run(void* body) {
    std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(body));
    (*f)();
    return nullptr;
  }
  void* map_ = nullptr;
  pthread_t thread_{};
};
#else
class Worker {
 public:
  explicit Worker(std::function<void()> body) : thread_(std::move(body)) {}
  void join() { thread_.join(); }
  void leave() { thread_.detach(); }

 private:
  std::thread thread_;
};
#endif

}  // namespace

bool unlessEnded(std::function<void()> call, std::function<void()> abandoned) {
  State& s = state();
  auto pending = std::make_shared<Pending>();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (requested()) return false;
    s.waiting.push_back(pending);
  }
  Worker worker([pending, call = std::move(call), abandoned = std::move(abandoned)] {
    call();
    std::unique_lock<std::mutex> lock(pending->mutex);
    pending->done = true;
    if (!pending->abandoned) {
      pending->changed.notify_all();
      return;
    }
    lock.unlock();
    abandoned();
    --state().leftBehind;
  });
  bool done;
  {
    std::unique_lock<std::mutex> lock(pending->mutex);
    pending->changed.wait(lock, [&] { return pending->done || s.requested.load(); });
    done = pending->done;
    if (!done) {
      pending->abandoned = true;
      ++s.leftBehind;
    }
  }
  if (done)
    worker.join();
  else
    worker.leave();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::erase(s.waiting, pending);
  return done;
}

#ifndef _WIN32
static_assert(sizeof(sigset_t) <= 128);

SignalsHeld::SignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int sig : kSignals) sigaddset(&ending, sig);
  held_ = pthread_sigmask(SIG_BLOCK, &ending, reinterpret_cast<sigset_t*>(saved_)) == 0;
}

void SignalsHeld::release() {
  if (!held_) return;
  held_ = false;
  pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr);
}
#else
SignalsHeld::SignalsHeld() = default;
void SignalsHeld::release() {}
#endif

void onOwnStack(std::function<void()> call) {
  Worker worker(std::move(call));
  worker.join();
}

int finished(int status) {
  State& s = state();
  {
    std::lock_guard<std::mutex> lock(s.ending);
    s.finishing = true;
    s.endingChanged.notify_all();
  }
#ifdef _WIN32
  if (HANDLE done = s.finished) SetEvent(done);
#endif
  if (s.leftBehind.load() > 0) endNow(status);
  return status;
}

}  // namespace tornavel::db::ending
