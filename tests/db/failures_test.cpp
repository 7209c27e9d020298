// The real client library and the real server, with one call made to fail
// while the program goes on (support/failingcall.h): what the connection,
// its transaction and its statements do afterwards.

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "support/failingcall.h"
#include "failingconnection.h"
#include "support/fbtest.h"

namespace tornavel::db {
namespace {

using test::FbServer;
using test::TestDatabase;

void failNext(const char* call) { test::failNextCall(call); }

class FailingCallTest : public test::FailingConnectionTest {};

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

}  // namespace
}  // namespace tornavel::db
