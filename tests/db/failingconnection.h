#pragma once
// A connection to the real server through the real client library wrapped
// so that one call can be made to fail or cancelled (support/failingcall.h),
// with a table of its own: the fixture of the tests of failing calls.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <memory>
#include <string>

#include "db/database.h"
#include "support/failingcall.h"
#include "support/fbtest.h"

namespace tornavel::test {

// The suite's own connections name database files too, and the Firebird
// client takes its encoding from the locale once, at its first call.
inline const bool kFailingConnectionLocale = std::setlocale(LC_CTYPE, "") != nullptr;

class FailingConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kFailingConnectionLocale);
    ASSERT_TRUE(FbServer::configured()) << "run the suite through scripts/test";
    testDb_ = std::make_unique<TestDatabase>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    testDb_->run("CREATE TABLE t (id INTEGER)");
    db_.LibraryName = failingClientLibrary();
    db_.DBName = testDb_->path();
    db_.DBParams = {"lc_ctype=None", "user_name=SYSDBA", "password=" + FbServer::password()};
    db_.Open();
  }
  void run(db::Statement& q, const std::string& sql) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(sql);
    q.ExecQuery();
  }
  // Transactions of this connection still open on the server, the asking one included.
  std::int32_t openTransactions() {
    db::Transaction tr(db_);
    db::Statement q(db_, tr);
    tr.StartTransaction();
    run(q, "SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    const std::int32_t n = q.Fields(0).AsInteger();
    tr.Commit();
    return n;
  }

  std::unique_ptr<TestDatabase> testDb_;
  db::Database db_{"fMainInv.LocalDB"};
  db::Transaction tr_{db_, "fMainInv.TranUPD"};
  db::Statement q_{db_, tr_, "fMainInv.Query"};
};

}  // namespace tornavel::test
