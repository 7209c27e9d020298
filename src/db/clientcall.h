#pragma once
// One call into the client library, made as every one is made: the wait
// cursor shown at once (within the operator's action, if one is open),
// errno cleared for the call, and, on an attachment, the call cancellable by
// a request to end for as long as it lasts.

#include <ibase.h>

#include "db/client.h"
#include "db/database.h"

namespace tornavel::db {

class ClientCall {
 public:
  ClientCall(const ClientApi* api, isc_db_handle attachment);
  ~ClientCall();
  ClientCall(const ClientCall&) = delete;
  ClientCall& operator=(const ClientCall&) = delete;

  // The attach, before there is an attachment to cancel: a request to end
  // leaves it behind instead (ending::unlessEnded).
  static ClientCall beforeAttachment() { return ClientCall(); }

 private:
  ClientCall();
  BusyAction action_;
  bool cancellable_ = false;
};

}  // namespace tornavel::db
