// The real client library and the real server, with one call made to fail
// while the program goes on (support/failingcall.h): what the connection,
// its transaction and its statements do afterwards.

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/ending.h"
#include "support/failingcall.h"
#include "support/fbtest.h"

namespace tornavel::db {
namespace {

using test::FbServer;
using test::TestDatabase;

const bool kLocaleSet = std::setlocale(LC_CTYPE, "") != nullptr;

void failNext(const char* call) { test::failNextCall(call); }

// A request to end stays for the rest of the process, which opens no
// connection after it: the tests that make one come last, each alone in its
// process as the suite runs them. The program's own last words
// would end the process with 0 once the grace is over, or at a second
// request, and the test with it, as if it had passed.
void requestToEnd() {
  ending::install({}, [] { return std::optional<int>(); });
  ending::request();
}

class FailingCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kLocaleSet);
    ASSERT_TRUE(FbServer::configured()) << "run the suite through scripts/test";
    testDb_ = std::make_unique<TestDatabase>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    testDb_->run("CREATE TABLE t (id INTEGER)");
    db_.LibraryName = test::failingClientLibrary();
    db_.DBName = testDb_->path();
    db_.DBParams = {"lc_ctype=None", "user_name=SYSDBA", "password=" + FbServer::password()};
    db_.Open();
  }
  void run(Statement& q, const std::string& sql) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(sql);
    q.ExecQuery();
  }
  // Transactions of this connection still open on the server, the asking one included.
  std::int32_t openTransactions() {
    Transaction tr(db_);
    Statement q(db_, tr);
    tr.StartTransaction();
    run(q, "SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    const std::int32_t n = q.Fields(0).AsInteger();
    tr.Commit();
    return n;
  }

  std::unique_ptr<TestDatabase> testDb_;
  Database db_{"fMainInv.LocalDB"};
  Transaction tr_{db_, "fMainInv.TranUPD"};
  Statement q_{db_, tr_, "fMainInv.Query"};
};

// A rollback that fails leaves the transaction known, and the next
// rollback, the connection's own at its close, ends it: nothing of it is
// ever committed.
TEST_F(FailingCallTest, ARollbackThatFailedIsMadeAgainAndNeverCommitted) {
  tr_.StartTransaction();
  run(q_, "INSERT INTO t VALUES (1)");
  failNext("isc_rollback_transaction");
  try {
    tr_.Rollback();
    ADD_FAILURE() << "the rollback did not fail";
  } catch (const DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("Fallo provocado."), std::string::npos) << e.what();
  }
  EXPECT_TRUE(tr_.Active());
  db_.Close();
  EXPECT_FALSE(tr_.Active());
  EXPECT_EQ(testDb_->scalar("SELECT COUNT(*) FROM t"), 0);
}

// A transaction released while its connection goes on is rolled back there
// and then, not when the connection closes.
TEST_F(FailingCallTest, ATransactionReleasedWhileItsConnectionStaysIsRolledBack) {
  {
    Transaction tr(db_);
    Statement q(db_, tr);
    tr.StartTransaction();
    run(q, "INSERT INTO t VALUES (1)");
    EXPECT_EQ(openTransactions(), 2);
  }
  EXPECT_EQ(openTransactions(), 1);
  db_.Close();
  EXPECT_EQ(testDb_->scalar("SELECT COUNT(*) FROM t"), 0);
}

// A statement whose drop fails leaves its handle with the attachment, which
// clears it when it goes: the connection goes on, and its close is clean.
TEST_F(FailingCallTest, AStatementWhoseDropFailedWhileTheAttachmentStays) {
  tr_.StartTransaction();
  {
    Statement q(db_, tr_);
    run(q, "SELECT id FROM t");
    failNext("isc_dsql_free_statement");
  }
  run(q_, "INSERT INTO t VALUES (2)");
  tr_.Commit();
  db_.Close();
  db_.Open();
  tr_.StartTransaction();
  run(q_, "SELECT COUNT(*) FROM t");
  EXPECT_EQ(q_.Fields(0).AsInteger(), 1);
  tr_.Commit();
}

// A detach that fails leaves the connection closed for the program, which
// opens it again and works on; what the failed one held stays out of reach.
TEST_F(FailingCallTest, ADetachThatFailedLeavesAConnectionThatOpensAgain) {
  tr_.StartTransaction();
  run(q_, "SELECT id FROM t");
  failNext("isc_detach_database");
  EXPECT_THROW(db_.Close(), DatabaseError);
  EXPECT_FALSE(db_.Connected());
  EXPECT_FALSE(tr_.Active());
  db_.Open();
  tr_.StartTransaction();
  run(q_, "INSERT INTO t VALUES (3)");
  tr_.Commit();
  db_.Close();
  EXPECT_EQ(testDb_->scalar("SELECT COUNT(*) FROM t"), 1);
}

// A request to end cancels the call under way; when the call it reaches is
// the rollback or the detach itself (the cancel came as the work it was
// meant for ended), that ending is made again, and succeeds: nothing stays
// active on the server.
TEST_F(FailingCallTest, ARollbackOrDetachThatARequestCancelledIsMadeAgain) {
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
TEST_F(FailingCallTest, ARequestWhileNoCallIsUnderWaySendsNoCancel) {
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
TEST_F(FailingCallTest, ARequestBeforeAnAttachReachesNoServer) {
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
TEST_F(FailingCallTest, ARollbackWhileEndingStartsWithErrnoCleared) {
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
