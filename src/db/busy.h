#pragma once
// The busy hooks' bookkeeping, shared by every file that calls into the
// client library.

#include "db/database.h"

namespace tornavel::db {

namespace ending {
// Which attachment a call into the library is under way on, so that a
// request to end the program can cancel it (db/ending.cpp).
void callBegins(const ClientApi* api, isc_db_handle attachment);
void callEnds();
}  // namespace ending

// Marks one blocking call into the client library: an action of its own
// that shows the hooks' `begin` at once. Given the attachment, the call can
// be cancelled while it lasts.
class Busy {
 public:
  Busy();
  Busy(const ClientApi* api, isc_db_handle attachment);
  ~Busy();
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  BusyAction action_;
  bool cancellable_ = false;
};

}  // namespace tornavel::db
