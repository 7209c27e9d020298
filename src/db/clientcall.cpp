#include "db/clientcall.h"

#include <cerrno>

#include "db/busy.h"
#include "db/endingcall.h"

namespace tornavel::db {

// The call follows at once, with errno cleared: the embedded engine reads
// an errno it never set. Opening its shared files it repeats an fstat that
// succeeded for as long as errno says EINTR, which is what the event loop's
// poll leaves behind when a signal interrupted it: a detach after a request
// to end never came back.
ClientCall::ClientCall() {
  showBusy();
  errno = 0;
}

ClientCall::ClientCall(const ClientApi* api, isc_db_handle attachment) : cancellable_(true) {
  showBusy();
  ending::callBegins(api, attachment);
  errno = 0;
}

ClientCall::~ClientCall() {
  if (cancellable_) ending::callEnds();
}

}  // namespace tornavel::db
