// The connection, transaction and statement when the server goes away under
// them: each may be destroyed first, and none of what the client library
// still remembers may be freed before the library lets go of it. A fault here
// corrupts the heap only in a build without sanitizers, or shows under
// valgrind as a write into freed memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <memory>
#include <string>

#include "db/database.h"
#include "support/fbtest.h"

namespace tornavel::test {
namespace {

const bool kLocaleSet = std::setlocale(LC_CTYPE, "") != nullptr;

enum Object { kDatabase, kTransaction, kStatement };

struct Objects {
  std::unique_ptr<db::Database> db;
  std::unique_ptr<db::Transaction> tr;
  std::unique_ptr<db::Statement> q;
  void destroy(Object o) {
    switch (o) {
      case kDatabase:
        db.reset();
        break;
      case kTransaction:
        tr.reset();
        break;
      case kStatement:
        q.reset();
        break;
    }
  }
};

const char* name(Object o) {
  switch (o) {
    case kDatabase:
      return "connection";
    case kTransaction:
      return "transaction";
    case kStatement:
      return "statement";
  }
  return "";
}

class HandlesTest : public ::testing::Test {
 protected:
  OwnServer server_;  // before the database, which is dropped on it
  TestDatabase database_{"handles"};

  // Connected, a transaction started, a result set open: every handle the
  // window can hold while the count box is up.
  Objects connected() {
    Objects o;
    o.db = std::make_unique<db::Database>("fMainInv.LocalDB");
    o.tr = std::make_unique<db::Transaction>(*o.db, "fMainInv.TranUPD");
    o.q = std::make_unique<db::Statement>(*o.db, *o.tr, "fMainInv.Query");
    o.db->DBName = database_.path();
    o.db->DBParams = {"lc_ctype=None", "user_name=SYSDBA", "password=" + FbServer::password()};
    o.db->Open();
    o.tr->StartTransaction();
    o.q->SQL().Add("select rdb$relation_id from rdb$database");
    o.q->ExecQuery();
    EXPECT_FALSE(o.q->Eof());
    return o;
  }
};

TEST_F(HandlesTest, AnyOrderOfDestructionAfterTheServerWentAway) {
  std::array<Object, 3> order{kDatabase, kTransaction, kStatement};
  do {
    SCOPED_TRACE(std::string(name(order[0])) + ", " + name(order[1]) + ", " + name(order[2]));
    Objects o = connected();
    server_.kill();
    for (Object each : order) o.destroy(each);
    server_.restart();
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(HandlesTest, AnyOrderOfDestructionWithTheServerUp) {
  std::array<Object, 3> order{kDatabase, kTransaction, kStatement};
  do {
    SCOPED_TRACE(std::string(name(order[0])) + ", " + name(order[1]) + ", " + name(order[2]));
    Objects o = connected();
    for (Object each : order) o.destroy(each);
  } while (std::next_permutation(order.begin(), order.end()));
  // Whoever went first, the transaction was rolled back and the attachment
  // detached: the database can be dropped, which needs it to itself.
}

// A statement whose drop failed keeps its handle with the library until the
// attachment goes; the statement object itself may be long gone and its
// place taken by another one.
TEST_F(HandlesTest, AStatementDroppedWhileTheServerIsGoneThenANewConnection) {
  Objects o = connected();
  server_.kill();
  o.q.reset();
  auto other = std::make_unique<db::Statement>(*o.db, *o.tr, "fMainInv.Query");
  EXPECT_THROW(
      {
        other->SQL().Add("select 1 from rdb$database");
        other->ExecQuery();
      },
      db::Error);
  try {
    o.db->Close();  // a lost connection may detach cleanly or not
  } catch (const db::Error&) {
  }
  server_.restart();
  o.db->DBName = database_.path();  // the server may be back on another port
  o.db->Open();
  o.tr->StartTransaction();
  other->SQL().Clear();
  other->SQL().Add("select 1 from rdb$database");
  other->ExecQuery();
  EXPECT_EQ(other->Fields(0).AsInteger(), 1);
  o.tr->Commit();
}

}  // namespace
}  // namespace tornavel::test
