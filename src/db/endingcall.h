#pragma once
// A request to end and the call into the client library under way
// (db/ending.cpp): which attachment the call runs on, so that the request
// can cancel it, and the second try of a call that ends something.

#include <ibase.h>

#include "db/client.h"

namespace tornavel::db::ending {

void callBegins(const ClientApi* api, isc_db_handle attachment);
void callEnds();

// A call that ends something (a rollback, a detach) is made once more when a
// request to end cancelled it: the cancel was meant for work that was under
// way, and ending is what it asked for.
template <class Call>
void callEnding(ISC_STATUS* st, Call call) {
  call();
  if (st[0] == 1 && st[1] == isc_cancelled) {
    for (int i = 0; i < ISC_STATUS_LENGTH; ++i) st[i] = 0;
    call();
  }
}

}  // namespace tornavel::db::ending
