#pragma once
// One call into the client library, made as every one is made: the wait
// cursor shown at once (within the operator's action, if one is open),
// errno cleared for the call, and, on an attachment, the call cancellable by
// a request to end for as long as it lasts. Inline, as every fetch of a row
// is such a call: the client library's code for a fetch is large, and ours
// around it as calls of their own pushed it out of the processor's cache.

#include <ibase.h>

#include <cerrno>

#include "db/busy.h"
#include "db/client.h"
#include "db/endingcall.h"

namespace tornavel::db {

class ClientCall {
 public:
  ClientCall(const ClientApi* api, isc_db_handle attachment) : cancellable_(true) {
    begin();
    ending::markCallUnderWay(api, attachment);
    errno = 0;  // last, right before the call: see begin()
  }
  ~ClientCall() {
    if (cancellable_) ending::clearCallUnderWay();
    busy::close();
  }
  ClientCall(const ClientCall&) = delete;
  ClientCall& operator=(const ClientCall&) = delete;

  // The attach, before there is an attachment to cancel: a request to end
  // leaves it behind instead (ending::unlessEnded).
  static ClientCall beforeAttachment() { return ClientCall(); }

 private:
  ClientCall() {
    begin();
    errno = 0;
  }
  // The call follows at once, with errno cleared: the embedded engine reads
  // an errno it never set. Opening its shared files it repeats an fstat that
  // succeeded for as long as errno says EINTR, which is what the event loop's
  // poll leaves behind when a signal interrupted it: a detach after a request
  // to end never came back.
  static void begin() {
    busy::open();
    busy::showNow();
  }

  bool cancellable_ = false;
};

}  // namespace tornavel::db
