// A program asked to end, on the real server through the real client
// library with one call made to fail or cancelled (support/failingcall.h):
// the rollback and detach it then makes, and the cancel it sends. A request
// to end stays for the rest of the process, which opens no connection after
// it: each test runs in a process of its own, as the suite runs them.

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <memory>
#include <optional>
#include <string>

#include "db/database.h"
#include "db/ending.h"
#include "support/failingcall.h"
#include "failingconnection.h"
#include "support/fbtest.h"

namespace tornavel::db {
namespace {

using test::FbServer;
using test::TestDatabase;

// The program's own last words would end the process with 0 once the grace
// is over, or at a second request, and the test with it, as if it had
// passed: these say nothing.
void requestToEnd() {
  ending::install({}, [] { return std::optional<int>(); });
  ending::request();
}

// What the thread a signal interrupted checks next (a list it has just
// read, say) must not miss the request while the watcher has yet to take
// it.
TEST(EndingSignal, ASignalIsARequestOnceItsHandlerReturns) {
  ending::install({}, [] { return std::optional<int>(); });
  ASSERT_FALSE(ending::requested());
  ASSERT_EQ(std::raise(SIGTERM), 0);
  EXPECT_TRUE(ending::requested());
}

class EndingCallTest : public test::FailingConnectionTest {};

// A request to end cancels the call under way; when the call it reaches is
// the rollback or the detach itself (the cancel came as the work it was
// meant for ended), that ending is made again, and succeeds: nothing stays
// active on the server.
TEST_F(EndingCallTest, ARollbackOrDetachThatARequestCancelledIsMadeAgain) {
  test::Session observer(testDb_->path());
  const std::string ours =
      "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0";
  const std::string theirTransactions =
      "SELECT COUNT(*) FROM MON$TRANSACTIONS t JOIN MON$ATTACHMENTS a ON a.MON$ATTACHMENT_ID = t.MON$ATTACHMENT_ID "
      "WHERE a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND a.MON$SYSTEM_FLAG = 0";
  const auto seen = [&](const std::string& sql) {
    // Each look at the monitoring tables is a snapshot of its transaction's own.
    observer.tr.Commit();
    observer.tr.StartTransaction();
    observer.run(sql);
    return observer.q.Fields(0).AsInteger();
  };
  const int rollbacks = test::callsMade("isc_rollback_transaction");
  const int detaches = test::callsMade("isc_detach_database");
  const int cancels = test::callsMade("fb_cancel_operation");
  tr_.StartTransaction();
  run(q_, "INSERT INTO t VALUES (1)");
  requestToEnd();
  test::cancelNextCall("isc_rollback_transaction");
  EXPECT_NO_THROW(tr_.Rollback());
  EXPECT_FALSE(tr_.Active());
  EXPECT_EQ(test::callsMade("isc_rollback_transaction"), rollbacks + 2);
  EXPECT_EQ(openTransactions(), 1) << "the asking one";

  tr_.StartTransaction();
  run(q_, "INSERT INTO t VALUES (2)");
  test::cancelNextCall("isc_detach_database");
  EXPECT_NO_THROW(db_.Close());
  EXPECT_FALSE(db_.Connected());
  EXPECT_EQ(test::callsMade("isc_detach_database"), detaches + 2);
  EXPECT_EQ(seen(ours), 0);
  EXPECT_EQ(seen(theirTransactions), 0);
  EXPECT_EQ(seen("SELECT COUNT(*) FROM t"), 0);
  EXPECT_EQ(test::callsMade("fb_cancel_operation"), cancels);
}

// A request that comes while no call is under way (the count box up) has
// nothing to cancel, and sends no cancel: one sent to an idle attachment
// would fail its next call. The rollback that follows is made once.
TEST_F(EndingCallTest, ARequestWhileNoCallIsUnderWaySendsNoCancel) {
  const int rollbacks = test::callsMade("isc_rollback_transaction");
  const int cancels = test::callsMade("fb_cancel_operation");
  tr_.StartTransaction();
  run(q_, "INSERT INTO t VALUES (1)");
  requestToEnd();
  EXPECT_EQ(test::callsMade("fb_cancel_operation"), cancels);
  EXPECT_NO_THROW(tr_.Rollback());
  EXPECT_EQ(test::callsMade("isc_rollback_transaction"), rollbacks + 1);
  EXPECT_EQ(openTransactions(), 1) << "the asking one";
}

// A request that comes before an attach has started reaches no server: the
// attach is not made, and nothing is left behind for the end of the process
// to wait for (finished() would end the process at once).
TEST_F(EndingCallTest, ARequestBeforeAnAttachReachesNoServer) {
  requestToEnd();
  Database late;
  late.LibraryName = test::failingClientLibrary();
  late.DBName = testDb_->path();
  late.DBParams = db_.DBParams;
  const int attachesBefore = test::callsMade("isc_attach_database");
  try {
    late.Open();
    ADD_FAILURE() << "attached after a request to end";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), ending::kEndedWhileConnecting);
  }
  EXPECT_FALSE(late.Connected());
  EXPECT_EQ(ending::finished(7), 7);
  EXPECT_EQ(test::callsMade("isc_attach_database"), attachesBefore);
}

// The rollback made while the program ends starts with errno cleared, as
// every call does (the embedded engine reads an errno it never set), and
// so does its second try after a cancel, whatever errno the first left.
TEST_F(EndingCallTest, ARollbackWhileEndingStartsWithErrnoCleared) {
  const int rollbacks = test::callsMade("isc_rollback_transaction");
  requestToEnd();
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled once" : "made once");
    tr_.StartTransaction();
    run(q_, "INSERT INTO t VALUES (1)");
    if (cancelled) test::cancelNextCall("isc_rollback_transaction");
    errno = EINTR;
    EXPECT_NO_THROW(tr_.Rollback());
    EXPECT_FALSE(test::calledWithErrnoSet("isc_rollback_transaction"));
  }
  EXPECT_EQ(test::callsMade("isc_rollback_transaction"), rollbacks + 3);
}

}  // namespace
}  // namespace tornavel::db
