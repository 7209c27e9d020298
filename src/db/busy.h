#pragma once
// The wait cursor's bookkeeping (BusyHooks and BusyAction, db/database.h),
// for the calls into the client library (db/clientcall.h). Inline: every
// fetch of a row passes here on its way in and out.

#include "db/database.h"

namespace tornavel::db::busy {

struct State {
  BusyHooks hooks;
  int depth = 0;       // open actions and calls
  bool shown = false;  // `begin` has run and `end` not yet
};

inline State& state() {
  static State s;
  return s;
}

void show();  // runs the hooks' `begin`
void hide();  // runs the hooks' `end`

// An action or a call opens and closes; `end` runs as the outermost closes.
inline void open() { ++state().depth; }
inline void close() {
  State& s = state();
  if (--s.depth == 0 && s.shown) hide();
}
// Runs `begin` unless it has already run: once per action.
inline void showNow() {
  if (!state().shown) show();
}

}  // namespace tornavel::db::busy
