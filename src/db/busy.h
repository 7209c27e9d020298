#pragma once
// The wait cursor's bookkeeping (BusyHooks and BusyAction, db/database.h),
// for the calls into the client library (db/clientcall.h).

#include "db/database.h"

namespace tornavel::db {

// Runs the hooks' `begin` unless they already show: once per action.
void showBusy();

}  // namespace tornavel::db
