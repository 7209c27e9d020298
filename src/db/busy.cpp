#include "db/busy.h"

#include <cerrno>

namespace tornavel::db {
namespace {

struct BusyState {
  BusyHooks hooks;
  int depth = 0;       // open actions and calls
  bool shown = false;  // `begin` has run and `end` not yet
};

BusyState& busyState() {
  static BusyState state;
  return state;
}

void busyShow() {
  BusyState& s = busyState();
  if (s.shown) return;
  s.shown = true;
  if (s.hooks.begin) s.hooks.begin();
}

void busyHide() {
  BusyState& s = busyState();
  if (!s.shown) return;
  s.shown = false;
  if (s.hooks.end) s.hooks.end();
}

}  // namespace

// The call into the library follows at once, with errno cleared: the
// embedded engine reads an errno it never set. Opening its shared files it
// repeats an fstat that succeeded for as long as errno says EINTR, which is
// what the event loop's poll leaves behind when a signal interrupted it: a
// detach after a request to end never came back.
Busy::Busy() {
  busyShow();
  errno = 0;
}

Busy::Busy(const ClientApi* api, isc_db_handle attachment) : cancellable_(attachment != 0) {
  busyShow();
  if (cancellable_) ending::callBegins(api, attachment);
  errno = 0;
}

Busy::~Busy() {
  if (cancellable_) ending::callEnds();
}

void setBusyHooks(BusyHooks hooks) {
  busyHide();
  busyState().hooks = std::move(hooks);
}

BusyAction::BusyAction() { ++busyState().depth; }

BusyAction::~BusyAction() {
  if (--busyState().depth == 0) busyHide();
}

void BusyAction::pause() { busyHide(); }

}  // namespace tornavel::db
