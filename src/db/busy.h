#pragma once
// The busy hooks' bookkeeping, shared by every file that calls into the
// client library.

#include "db/database.h"

namespace tornavel::db {

// Marks one blocking call into the client library: an action of its own
// that shows the hooks' `begin` at once.
class Busy {
 public:
  Busy();

 private:
  BusyAction action_;
};

}  // namespace tornavel::db
