#pragma once
// A request to end and the call into the client library under way
// (db/ending.cpp): which attachment the call runs on, so that the request
// can cancel it, and the second try of a call that ends something.

#include <ibase.h>

#include <atomic>

#include "db/client.h"

namespace tornavel::db::ending {

// The call into the library under way, which a request to end cancels. Set
// around every call, fetches of rows included: no lock, and none that the
// thread doing the work could wait on while a cancel travels to the server.
struct CallUnderWay {
  std::atomic<const ClientApi*> api{nullptr};
  std::atomic<isc_db_handle> attachment{0};  // 0 while no call is under way
};
inline constinit CallUnderWay callUnderWay;

// Release and acquire are all the cancel needs: nothing checks for a request
// between these stores and the call, so a cancel that reads the attachment
// just before it is stored misses that call whatever the ordering.
inline void markCallUnderWay(const ClientApi* api, isc_db_handle attachment) {
  callUnderWay.api.store(api, std::memory_order_release);
  callUnderWay.attachment.store(attachment, std::memory_order_release);
}
inline void clearCallUnderWay() { callUnderWay.attachment.store(0, std::memory_order_release); }

// A commit sent whose answer has not come: a run ended now cannot say
// whether its change stands (ending::commitUnanswered).
inline constinit std::atomic<bool> commitUnderWay{false};

// A call that ends something (a rollback, a detach) is made once more when a
// request to end cancelled it: the cancel was meant for work that was under
// way, and ending is what it asked for.
template <class Call>
void retryIfCancelled(ISC_STATUS* st, Call call) {
  call();
  if (st[0] == 1 && st[1] == isc_cancelled) {
    for (int i = 0; i < ISC_STATUS_LENGTH; ++i) st[i] = 0;
    call();
  }
}

}  // namespace tornavel::db::ending
