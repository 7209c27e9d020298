/*
 * Runs the wait cursor's hooks and keeps the shared shown flag in step with them.
 */
#include "db/busy.h"

namespace tornavel::db {

namespace busy {

void show() {
  State& s = state();
  s.shown = true;
  if (s.hooks.begin) s.hooks.begin();
}

void hide() {
  State& s = state();
  s.shown = false;
  if (s.hooks.end) s.hooks.end();
}

}  // namespace busy

void setBusyHooks(BusyHooks hooks) {
  // The old hooks' end has to run before they are replaced, to match their begin.
  if (busy::state().shown) busy::hide();
  busy::state().hooks = std::move(hooks);
}

BusyAction::BusyAction() { busy::open(); }

BusyAction::~BusyAction() { busy::close(); }

void BusyAction::pause() {
  if (busy::state().shown) busy::hide();
}

}  // namespace tornavel::db
