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

Busy::Busy() { busyShow(); }

Busy::Busy(const ClientApi* api, isc_db_handle attachment) : cancellable_(attachment != 0) {
  busyShow();
  if (cancellable_) ending::callBegins(api, attachment);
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
