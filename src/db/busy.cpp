/*
 * Keeps one process-wide busy state: showBusy runs the `begin` hook once until `end` has run,
 * which happens when the outermost BusyAction closes, on pause, or before the hooks are replaced.
 */
#include "db/busy.h"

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

}  // namespace

void showBusy() {
  BusyState& s = busyState();
  if (s.shown) return;
  s.shown = true;
  if (s.hooks.begin) s.hooks.begin();
}

namespace {

void busyHide() {
  BusyState& s = busyState();
  if (!s.shown) return;
  s.shown = false;
  if (s.hooks.end) s.hooks.end();
}

}  // namespace

void setBusyHooks(BusyHooks hooks) {
  // The outgoing hooks get their `end` while they are still installed.
  busyHide();
  busyState().hooks = std::move(hooks);
}

BusyAction::BusyAction() { ++busyState().depth; }

BusyAction::~BusyAction() {
  if (--busyState().depth == 0) busyHide();
}

void BusyAction::pause() { busyHide(); }

}  // namespace tornavel::db
