// The queue's frame when the client library fails one call, the real
// library and server around it (support/failingcall.h).

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <string>
#include <vector>

#include "db/database.h"
#include "inventory/queue.h"
#include "support/failingcall.h"
#include "support/fbtest.h"

namespace tornavel::test {
namespace {

const bool kLocaleSet = std::setlocale(LC_CTYPE, "") != nullptr;

class Accepting : public inventory::Report {
 public:
  bool count(inventory::Operation, std::int64_t) override { return true; }
};

// "Enviar" whose commit fails, and then its rollback too: the transaction
// still holds the press's rows. The next press must not commit them.
TEST(FailingCall, APressWhoseRollbackFailedIsNotCommittedByTheNext) {
  using namespace std::chrono;
  ASSERT_TRUE(kLocaleSet);
  ASSERT_TRUE(FbServer::configured()) << "run the suite through scripts/test";
  TestDatabase company("failing_press");
  createCompanySchema(company);
  company.exec({"INSERT INTO doctos_in VALUES (101, '2026-03-01', 10, 1)",
                "INSERT INTO doctos_in VALUES (102, '2026-03-02', 10, 1)"});
  db::Database connection;
  db::Transaction tr(connection);
  db::Statement q(connection, tr);
  connection.LibraryName = failingClientLibrary();
  connection.DBName = company.path();
  connection.DBParams = {"lc_ctype=None", "user_name=SYSDBA", "password=" + FbServer::password()};
  connection.Open();
  Accepting report;
  failNextCall("isc_commit_transaction");
  failNextCall("isc_rollback_transaction");
  EXPECT_THROW(inventory::queueDocuments(tr, q, report, {2026y / March / 1, 2026y / March / 1, {}, {}}),
               db::DatabaseError);
  const inventory::Outcome next =
      inventory::queueDocuments(tr, q, report, {2026y / March / 2, 2026y / March / 2, {}, {}});
  EXPECT_EQ(next.kind, inventory::Outcome::Kind::kCommitted) << next.error;
  EXPECT_EQ(exportQueue(company), (std::vector<std::string>{"1012|102|U"}));
}

}  // namespace
}  // namespace tornavel::test
