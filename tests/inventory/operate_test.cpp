// The frame every queue operation runs in, read through what it asks its
// Report and the outcome it returns: the count first, then the commit only
// when accepted; on any failure everything rolled back. The real server,
// and the real client library with one call made to fail where a case needs
// it (support/failingcall.h).

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/ending.h"
#include "inventory/lists.h"
#include "inventory/queue.h"
#include "support/failingcall.h"
#include "support/fbtest.h"

namespace tornavel::test {
namespace {

using namespace std::chrono;
using inventory::Operation;

const bool kLocaleSet = std::setlocale(LC_CTYPE, "") != nullptr;

// Each call and then the outcome, as one word and its count; errors by
// kind, their texts apart.
class Recording : public inventory::Report {
 public:
  Recording(bool accept, bool takesRollbackError) : accept_(accept), takesRollbackError_(takesRollbackError) {}

  bool count(Operation, std::int64_t n) override {
    events.push_back("count " + std::to_string(n));
    if (endWhileCounting) db::ending::request();
    return accept_;
  }
  bool rollbackFailed(const std::exception& failure, const std::exception& rollback) override {
    events.push_back("rollback failed");
    texts.push_back(failure.what());
    texts.push_back(rollback.what());
    return takesRollbackError_;
  }
  void ended(const inventory::Outcome& o) {
    using Kind = inventory::Outcome::Kind;
    if (o.kind == Kind::kCommitted || o.kind == Kind::kDeclined) {
      events.push_back((o.kind == Kind::kCommitted ? "committed " : "declined ") + std::to_string(o.count));
      return;
    }
    events.push_back(o.kind == Kind::kRolledBack ? "rolled back" : "refused");
    texts.push_back(o.error);
  }

  std::vector<std::string> events;
  std::vector<std::string> texts;
  bool endWhileCounting = false;

 private:
  bool accept_;
  bool takesRollbackError_;
};

// Two documents in March, one queued already beside a row of another table.
class OperateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kLocaleSet);
    ASSERT_TRUE(FbServer::configured()) << "run the suite through scripts/test";
    company_ = std::make_unique<TestDatabase>("operate");
    createCompanySchema(*company_);
    company_->exec({"INSERT INTO doctos_in VALUES (101, '2026-03-01', 10, 1)",
                    "INSERT INTO doctos_in VALUES (102, '2026-03-02', 10, 1)",
                    "INSERT INTO exp_sync_id (tabla_id, id, d_tipo) VALUES (1012, 100, 'U')",
                    "INSERT INTO exp_sync_id (tabla_id, id, d_tipo) VALUES (7, 1, 'U')"});
    connection_.LibraryName = failingClientLibrary();
    connection_.DBName = company_->path();
    connection_.DBParams = {"lc_ctype=None", "user_name=SYSDBA", "password=" + FbServer::password()};
    connection_.Open();
  }

  void run(Operation op, Recording& report) {
    if (op == Operation::kQueue)
      report.ended(inventory::queueDocuments(tr_, q_, report, {2026y / March / 1, 2026y / March / 2, {}, {}}));
    else if (op == Operation::kUnqueue)
      report.ended(inventory::unqueueDocuments(tr_, q_, report));
    else
      report.ended(inventory::countQueued(readTr_, readQ_, report));
  }

  std::vector<std::string> queue() const { return exportQueue(*company_); }

  std::unique_ptr<TestDatabase> company_;
  db::Database connection_;
  db::Transaction tr_{connection_};
  db::Statement q_{connection_, tr_};
  // Counting starts its transaction read-only.
  db::Transaction readTr_{connection_};
  db::Statement readQ_{connection_, readTr_};
};

const std::vector<std::string> kBefore{"7|1|U", "1012|100|U"};
const std::vector<std::string> kQueued{"7|1|U", "1012|100|U", "1012|101|U", "1012|102|U"};
const std::vector<std::string> kUnqueued{"7|1|U"};

TEST_F(OperateTest, TheCountComesFirstAndOnlyAnAcceptedChangeStays) {
  struct Case {
    const char* name;
    Operation op;
    bool accept;
    std::vector<const char*> failingCalls;
    bool takesRollbackError;
    std::vector<std::string> events;
    std::vector<std::string> queueAfter;
    bool throws;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"Enviar accepted", Operation::kQueue, true, {}, true,
       {"count 2", "committed 2"}, kQueued, false},
      {"Enviar declined", Operation::kQueue, false, {}, true,
       {"count 2", "declined 2"}, kBefore, false},
      {"NO Enviar accepted", Operation::kUnqueue, true, {}, true,
       {"count 1", "committed 1"}, kUnqueued, false},
      {"NO Enviar declined", Operation::kUnqueue, false, {}, true,
       {"count 1", "declined 1"}, kBefore, false},
      {"the queue counted", Operation::kCountQueued, true, {}, true,
       {"count 1", "committed 1"}, kBefore, false},
      {"the statement fails", Operation::kQueue, true, {"isc_dsql_execute"}, true,
       {"rolled back"}, kBefore, false},
      {"the commit fails", Operation::kQueue, true, {"isc_commit_transaction"}, true,
       {"count 2", "rolled back"}, kBefore, false},
      {"the commit and its rollback fail, told", Operation::kQueue, true,
       {"isc_commit_transaction", "isc_rollback_transaction"}, true,
       {"count 2", "rollback failed", "rolled back"}, kBefore, false},
      {"the commit and its rollback fail, left to the caller", Operation::kUnqueue, true,
       {"isc_commit_transaction", "isc_rollback_transaction"}, false,
       {"count 1", "rollback failed"}, kBefore, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    company_->exec({"DELETE FROM exp_sync_id", "INSERT INTO exp_sync_id (tabla_id, id, d_tipo) VALUES (1012, 100, 'U')",
                    "INSERT INTO exp_sync_id (tabla_id, id, d_tipo) VALUES (7, 1, 'U')"});
    Recording report(c.accept, c.takesRollbackError);
    for (const char* call : c.failingCalls) failNextCall(call);
    if (c.throws)
      EXPECT_THROW(run(c.op, report), db::DatabaseError);
    else
      EXPECT_NO_THROW(run(c.op, report));
    EXPECT_EQ(report.events, c.events);
    for (const std::string& text : report.texts) EXPECT_FALSE(text.empty());
    EXPECT_EQ(queue(), c.queueAfter);
    // A transaction a failed rollback left open is the next operation's to
    // roll back; the change it holds must never reach the queue.
    Recording next(false, true);
    run(Operation::kQueue, next);
    EXPECT_EQ(next.events, (std::vector<std::string>{"count 2", "declined 2"}));
    EXPECT_EQ(queue(), c.queueAfter);
  }
}

// The count reads in a transaction that may not write, and leaves the
// transaction as it found it: an operation that writes in it afterwards
// writes, whichever way the count ended.
TEST_F(OperateTest, AChangeAfterACountInTheSameTransactionIsWritten) {
  struct Case {
    const char* name;
    std::vector<const char*> failingCalls;
    std::vector<std::string> countEvents;
    bool throws;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"counted", {}, {"count 1", "committed 1"}, false},
      {"the count fails", {"isc_dsql_execute"}, {"rolled back"}, false},
      {"its commit and rollback fail, left to the caller", {"isc_commit_transaction", "isc_rollback_transaction"},
       {"count 1", "rollback failed"}, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    company_->exec({"DELETE FROM exp_sync_id", "INSERT INTO exp_sync_id (tabla_id, id, d_tipo) VALUES (1012, 100, 'U')",
                    "INSERT INTO exp_sync_id (tabla_id, id, d_tipo) VALUES (7, 1, 'U')"});
    Recording counting(true, false);
    for (const char* call : c.failingCalls) failNextCall(call);
    if (c.throws)
      EXPECT_THROW(counting.ended(inventory::countQueued(tr_, q_, counting)), db::DatabaseError);
    else
      EXPECT_NO_THROW(counting.ended(inventory::countQueued(tr_, q_, counting)));
    EXPECT_EQ(counting.events, c.countEvents);
    Recording report(true, true);
    run(Operation::kUnqueue, report);
    EXPECT_EQ(report.events, (std::vector<std::string>{"count 1", "committed 1"}));
    EXPECT_EQ(queue(), kUnqueued);
  }
}

// Two failures in a row, each with its own text: neither may hide the
// other where both are to be seen, nor the second hide the first where
// only the first is.
TEST_F(OperateTest, ErrorsThatFollowEachOtherDoNotHideEachOther) {
  // The lists are read, and rolled back on failure: the reading's error is
  // the one that goes on, not the rollback's.
  company_->exec({"INSERT INTO almacenes VALUES (1, 'Centro', 'S')"});
  inventory::WarehouseList warehouses;
  inventory::ConceptList concepts;
  warehouses.Open();
  concepts.Open();
  std::int32_t defaultWarehouse = 0;
  failNextCall("isc_dsql_fetch", "la lectura falla");
  failNextCall("isc_rollback_transaction", "la vuelta atrás falla");
  try {
    inventory::loadLists(tr_, q_, warehouses, concepts, defaultWarehouse);
    ADD_FAILURE() << "the lists were read";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("La lectura falla."), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find("atrás"), std::string::npos) << e.what();
  }
  tr_.Rollback();  // what the failed rollback left open
  // A commit that fails and its rollback too: the outcome says both, the
  // commit's first.
  Recording report(true, true);
  failNextCall("isc_commit_transaction", "la confirmación falla");
  failNextCall("isc_rollback_transaction", "la vuelta atrás falla");
  const inventory::Outcome o =
      inventory::queueDocuments(tr_, q_, report, {2026y / March / 1, 2026y / March / 2, {}, {}});
  EXPECT_EQ(o.kind, inventory::Outcome::Kind::kRolledBack);
  const std::size_t commit = o.error.find("La confirmación falla.");
  const std::size_t rollback = o.error.find("La vuelta atrás falla.");
  ASSERT_NE(commit, std::string::npos) << o.error;
  ASSERT_NE(rollback, std::string::npos) << o.error;
  EXPECT_LT(commit, rollback) << o.error;
  tr_.rollbackQuietly();
  EXPECT_EQ(queue(), kBefore);
}

// Last: a request to end stays for the rest of the process, which opens no
// connection after it; the queue is read through one opened before.
TEST_F(OperateTest, ARequestToEndWhileTheCountIsUpKeepsNothing) {
  // The second request, or the grace running out, ends the process with
  // the program's last words: these say nothing, and the test runs to its
  // end whatever the default.
  db::ending::install({}, [] { return std::optional<int>(); });
  Session observer(company_->path());
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accepted" : "declined");
    Recording report(accept, true);
    report.endWhileCounting = true;
    run(Operation::kQueue, report);
    EXPECT_EQ(report.events, (std::vector<std::string>{"count 2", "rolled back"}));
    EXPECT_EQ(report.texts, std::vector<std::string>{inventory::kEndRequested});
    observer.tr.Commit();
    observer.tr.StartTransaction();
    observer.run("SELECT count(*) FROM exp_sync_id");
    EXPECT_EQ(observer.q.Fields(0).AsInteger(), 2);
  }
}

}  // namespace
}  // namespace tornavel::test
