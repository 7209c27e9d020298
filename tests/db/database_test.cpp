#include "db/database.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "support/fbtest.h"
#include "support/tempdir.h"

namespace tornavel::db {
namespace {

using namespace std::chrono;
using test::FbServer;
using test::TestDatabase;

// As the program does: the Firebird client reads the locale once, at its
// first call, for the encoding of file names and login values.
const bool kLocaleSet = std::setlocale(LC_CTYPE, "") != nullptr;

TEST(ParameterBlocks, DpbCarriesTheFourLinesByteByByte) {
  const std::vector<std::string> lines = {"lc_ctype=None", "user_name=SYSDBA", "password=  clave \t ",
                                          "sql_role_name=USUARIO_MICROSIP"};
  const std::string expected =
      std::string("\x01", 1) + "\x30\x04None" + "\x1c\x06SYSDBA" + "\x1d\x07  clave" + "\x3c\x10USUARIO_MICROSIP";
  const std::string dpb = buildDpb(lines);
  EXPECT_EQ(dpb, expected);
  EXPECT_EQ(dpb.size(), 29u + 6 + 7);
  // A value goes in the encoding the client takes for the system's: the
  // locale's here (this suite runs under a UTF-8 one), the ANSI code page on
  // Windows.
#ifdef _WIN32
  EXPECT_EQ(buildDpb({"password=año"}), std::string("\x01\x1d\x03"
                                                    "a\xf1o",
                                                    6));
#else
  EXPECT_EQ(buildDpb({"password=año"}), std::string("\x01\x1d\x04"
                                                    "a\xc3\xb1o",
                                                    7));
#endif
  EXPECT_THROW(buildDpb({"password=" + std::string(256, 'x')}), Error);
}

TEST(ParameterBlocks, TpbIsFiveBytes) {
  EXPECT_EQ(buildTpb({"write", "nowait", "rec_version", "read_committed"}), std::string("\x03\x09\x07\x11\x0f"));
}

TEST(LayerErrors, OwnTextsCarryCodeZero) {
  Database db("fMainInv.LocalDB");
  Transaction tr(db, "fMainInv.TranUPD");
  struct Case {
    const char* text;
    std::function<void()> call;
  };
  const std::vector<Case> cases = {
      {"Database name is missing.", [&] { db.Open(); }},
      {"fMainInv.LocalDB: Cannot perform operation -- DB is not open.", [&] { tr.StartTransaction(); }},
      {"fMainInv.TranUPD :Transaction is not active.", [&] { tr.Commit(); }},
      {"fMainInv.TranUPD :Transaction is not active.", [&] { tr.Rollback(); }},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const DatabaseError& e) {
      EXPECT_EQ(std::string(e.what()), c.text);
      EXPECT_EQ(e.IBErrorCode(), 0);
    }
  }
}

TEST(ClientLibrary, MissingLibraryIsASystemError) {
  Database db;
  db.DBName = "127.0.0.1:/x.fdb";
  db.LibraryName = "libtornavel-no-such-client.so.9";
  try {
    db.Open();
    FAIL() << "opened";
  } catch (const DatabaseError&) {
    FAIL() << "a missing library is not a database error";
  } catch (const SystemError& e) {
    const std::string msg = e.what();
    EXPECT_EQ(msg.rfind("System Error.  Code: ", 0), 0u) << msg;
    EXPECT_NE(msg.find(".\r\n"), std::string::npos) << msg;
#ifdef _WIN32
    // ERROR_MOD_NOT_FOUND; Windows' text for it names no file.
    EXPECT_EQ(msg.rfind("System Error.  Code: 126.\r\n", 0), 0u) << msg;
#else
    EXPECT_NE(msg.find("libtornavel-no-such-client.so.9"), std::string::npos) << msg;
#endif
  }
  EXPECT_FALSE(db.Connected());
}

// A connection to a fresh database on the test server.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FbServer::configured()) << "run the suite through scripts/test";
    testDb_ = std::make_unique<TestDatabase>(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void connect() {
    db_.DBName = testDb_->path();
    db_.DBParams = {"lc_ctype=None", "user_name=SYSDBA", "password=" + FbServer::password()};
    db_.Open();
    tr_.StartTransaction();
  }
  void run(const std::vector<std::string>& lines) {
    q_.Close();
    q_.SQL().Clear();
    for (const auto& l : lines) q_.SQL().Add(l);
    q_.ExecQuery();
  }

  std::unique_ptr<TestDatabase> testDb_;
  Database db_{"fMainInv.LocalDB"};
  Transaction tr_{db_, "fMainInv.TranUPD"};
  Statement q_{db_, tr_, "fMainInv.Query"};
};

// A password with an accent, set by an administrator's UTF-8 tool, logs in;
// sent in the ANSI code page the client would refuse it before any attach.
TEST_F(ServerTest, AccentedPasswordLogsIn) {
  ASSERT_TRUE(kLocaleSet);
  connect();
  run({"CREATE USER OPERADOR_ACENTOS PASSWORD x'61C3B16F'"});  // "año" in UTF-8
  tr_.Commit();
  for (const auto& [password, opens] : {std::pair{"año", true}, std::pair{"ano", false}}) {
    SCOPED_TRACE(password);
    Database other{"other"};
    other.DBName = testDb_->path();
    other.DBParams = {"lc_ctype=None", "user_name=OPERADOR_ACENTOS", std::string("password=") + password};
    if (opens) {
      EXPECT_NO_THROW(other.Open());
    } else {
      try {
        other.Open();
        ADD_FAILURE() << "a wrong password logged in";
      } catch (const DatabaseError& e) {
        EXPECT_EQ(e.IBErrorCode(), 335544472) << e.what();  // isc_login
      }
    }
  }
  tr_.StartTransaction();
  run({"DROP USER OPERADOR_ACENTOS"});
  tr_.Commit();
}

TEST_F(ServerTest, RowsAffectedFollowsTheStatementType) {
  testDb_->exec({"CREATE TABLE src (id INTEGER, grp INTEGER)", "CREATE TABLE dst (id INTEGER)",
                 "INSERT INTO src SELECT rdb$relation_id, MOD(rdb$relation_id, 2) FROM rdb$relations"});
  const std::int64_t n = testDb_->scalar("SELECT COUNT(*) FROM src WHERE grp = 1");
  ASSERT_GT(n, 1);
  connect();
  run({"insert into dst", "select id from src where grp = 7"});
  EXPECT_EQ(q_.RowsAffected(), 0);
  run({"insert into dst", "select id from src where grp = 1"});
  EXPECT_EQ(q_.RowsAffected(), n);
  run({"update dst set id = id + 1 where id > 0"});
  EXPECT_EQ(q_.RowsAffected(), n);
  run({"delete from dst"});
  EXPECT_EQ(q_.RowsAffected(), n);
  tr_.Commit();
}

TEST_F(ServerTest, ColumnsReadAsTheyAreStored) {
  testDb_->exec(
      {"CREATE TABLE t (n INTEGER, c2 CHAR(2), v VARCHAR(10), u VARCHAR(10) CHARACTER SET UTF8, "
       "big BIGINT, txt VARCHAR(10))",
       // The test support sends text in the ANSI code page, so the
       // UTF-8 bytes go in as a hexadecimal literal.
       "INSERT INTO t VALUES (7, 'S', 'año', CAST(x'61C3B16F' AS VARCHAR(10) CHARACTER SET UTF8), "
       "1099511627776, 'abc')",
       "INSERT INTO t (n) VALUES (NULL)"});
  connect();
  run({"select n, c2, v, u, big, txt from t order by n nulls last"});
  ASSERT_FALSE(q_.Eof());
  EXPECT_EQ(q_.Fields(0).AsInteger(), 7);
  EXPECT_EQ(q_.Fields(1).AsString(), "S ");   // CHAR keeps its blank
  EXPECT_EQ(q_.Fields(2).AsString(), "año");  // NONE: bytes in the ANSI code page
  EXPECT_EQ(q_.Fields(3).AsString(), "año");  // UTF8 column
  // Bad input is an error, never a crash or a silent wrong number.
  EXPECT_THROW(q_.Fields(4).AsInteger(), Error);
  try {
    q_.Fields(5).AsInteger();
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "'abc' is not a valid integer value");
  }
  EXPECT_THROW(q_.Fields(6), Error);
  q_.Next();
  ASSERT_FALSE(q_.Eof());
  EXPECT_EQ(q_.Fields(0).AsInteger(), 0);
  EXPECT_EQ(q_.Fields(1).AsString(), "");
  q_.Next();
  EXPECT_TRUE(q_.Eof());
  tr_.Commit();
}

// A row kept with appendRow is read through the statement that laid it out;
// a row of another size, kept from another statement or cut short, is
// refused before a byte of it is read.
TEST_F(ServerTest, AKeptRowOfAnotherSizeIsRefused) {
  testDb_->exec({"CREATE TABLE t (n INTEGER, v VARCHAR(10))", "INSERT INTO t VALUES (7, 'año')"});
  connect();
  run({"select n from t"});
  std::string narrow;
  q_.appendRow(narrow);
  run({"select n, v from t"});
  std::string kept;
  q_.appendRow(kept);
  ASSERT_EQ(kept.size(), q_.rowSize());
  const Statement::Field v = q_.Fields(1);
  EXPECT_EQ(v.of(kept).AsString(), "año");
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"kept from a narrower statement", narrow},
      {"one byte short", kept.substr(0, kept.size() - 1)},
      {"one byte more", kept + '\0'},
      {"empty", ""},
  };
  for (const auto& [what, row] : cases) {
    SCOPED_TRACE(what);
    ASSERT_NE(row.size(), kept.size());
    EXPECT_THROW(v.of(row), Error);
  }
  tr_.Commit();
}

TEST_F(ServerTest, DateParameterIsSentAsMidnightOfItsDay) {
  testDb_->exec({"CREATE TABLE t (d DATE, ts TIMESTAMP)", "INSERT INTO t VALUES ('2026-03-05', '2026-03-05 00:00:00')",
                 "INSERT INTO t VALUES ('2026-03-06', '2026-03-05 12:00:00')"});
  connect();
  run({"select count(*) from t", "where d between :f1 and :f2 and ts = :f3"});
  ASSERT_EQ(q_.ParamCount(), 3u);
  const sys_seconds lateEvening = sys_days{2026y / March / 5} + 23h + 59min + 59s;
  q_.Params(0).AsDate(lateEvening);
  q_.Params(1).AsDate(lateEvening);
  q_.Params(2).AsDate(lateEvening);
  q_.ExecQuery();
  EXPECT_EQ(q_.Fields(0).AsInteger(), 1);
  tr_.Commit();
}

TEST_F(ServerTest, PlaceholdersInsideQuotesAndCommentsAreText) {
  connect();
  run({"select ':x' || cast(:a as varchar(5)), /* :y */ 1 -- :z", "from rdb$database"});
  EXPECT_EQ(q_.ParamCount(), 1u);
  tr_.Rollback();
}

TEST_F(ServerTest, LinesCannotChangeWhileAResultSetIsOpen) {
  connect();
  run({"select 1 from rdb$database"});
  ASSERT_TRUE(q_.Open());
  try {
    q_.SQL().Add("x");
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), "Can't change sql text because fMainInv.Query dataset open.");
  }
  // Commit closes the result set first.
  tr_.Commit();
  EXPECT_FALSE(q_.Open());
  EXPECT_TRUE(q_.Eof());
}

TEST_F(ServerTest, ServerErrorIsComposedFromTheStatusVector) {
  connect();
  try {
    run({"select * from no_such_table"});
    FAIL();
  } catch (const DatabaseError& e) {
    const std::string msg = e.what();
    EXPECT_EQ(e.IBErrorCode(), 335544569) << msg;  // isc_dsql_error
    EXPECT_EQ(e.SQLCode(), -204);
    EXPECT_EQ(msg.rfind("fMainInv.Query:\r\n", 0), 0u) << msg;
    // Every line after the path starts upper-case and ends with ".".
    std::size_t at = msg.find("\r\n") + 2;
    int lines = 0;
    while (at < msg.size()) {
      const std::size_t end = msg.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << msg;
      const std::string line = msg.substr(at, end - at);
      EXPECT_FALSE(line.empty());
      EXPECT_EQ(line.back(), '.') << line;
      EXPECT_FALSE(line[0] >= 'a' && line[0] <= 'z') << line;
      EXPECT_EQ(line.find("\\n"), std::string::npos) << line;
      ++lines;
      at = end + 2;
    }
    EXPECT_GE(lines, 3) << msg;
    EXPECT_NE(msg.find("NO_SUCH_TABLE"), std::string::npos) << msg;
  }
  tr_.Rollback();
}

// The codes are what tells failures apart, whatever language and version the
// texts come in: each code keeps the arguments that came with it. The
// system's error number comes only from the embedded engine: the server
// sends its text instead.
TEST_F(ServerTest, ServerErrorKeepsEveryCodeWithItsArguments) {
  test::TempDir data;
  struct Case {
    const char* what;
    std::string path, file;
    std::optional<int> systemError;  // of the second code
  };
  std::vector<Case> cases = {{"over the server", testDb_->path() + ".no-existe", testDb_->file() + ".no-existe", {}}};
#ifndef _WIN32
  const std::string local = (data.path() / "NO-EXISTE.fdb").string();
  cases.push_back({"embedded engine", local, local, ENOENT});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Database db;
    db.DBName = c.path;
    db.DBParams = {"lc_ctype=None", "user_name=SYSDBA", "password=" + FbServer::password()};
    try {
      db.Open();
      ADD_FAILURE() << "opened " << c.path;
    } catch (const DatabaseError& e) {
      const std::vector<StatusCode>& status = e.status();
      ASSERT_GE(status.size(), 2u) << e.what();
      EXPECT_EQ(status[0].code, 335544344) << e.what();  // isc_io_error
      EXPECT_EQ(status[0].texts, (std::vector<std::string>{"open", c.file})) << e.what();
      EXPECT_EQ(status[1].systemError, c.systemError) << e.what();
    }
  }
}

TEST_F(ServerTest, ErrorQuotingTheDatabasesTextShowsItsAccents) {
  connect();
  try {
    run({"select cast('Almacén' as integer) from rdb$database"});
    FAIL();
  } catch (const DatabaseError& e) {
    // A Firebird 4 server writes each byte beyond ASCII of a text it could
    // not convert as #xHH itself; either way nothing reaches the operator
    // garbled or dropped.
    const std::string what = e.what();
    EXPECT_TRUE(what.find("\"Almacén\"") != std::string::npos || what.find("\"Almac#xe9n\"") != std::string::npos)
        << what;
  }
  tr_.Rollback();
}

TEST_F(ServerTest, LockedRowFailsAtOnce) {
  testDb_->exec({"CREATE TABLE t (id INTEGER)", "INSERT INTO t VALUES (1)"});
  // Another connection holds the row, uncommitted.
  test::Session other(testDb_->path());
  other.run("update t set id = 2");

  connect();
  try {
    run({"delete from t"});
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.IBErrorCode(), 335544336) << e.what();  // isc_deadlock, under nowait
    EXPECT_EQ(e.SQLCode(), -913);
    // Every code of the conflict stays, for the hints that tell it apart.
    std::vector<std::int32_t> codes;
    for (const StatusCode& c : e.status()) codes.push_back(c.code);
    // isc_deadlock, isc_update_conflict, isc_concurrent_transaction
    EXPECT_EQ(codes, (std::vector<std::int32_t>{335544336, 335544451, 335544878})) << e.what();
  }
  tr_.Rollback();
  other.tr.Rollback();
}

TEST_F(ServerTest, ClosingTheConnectionRollsBackItsTransaction) {
  testDb_->run("CREATE TABLE t (id INTEGER)");
  connect();
  run({"insert into t values (1)"});
  db_.Close();
  EXPECT_FALSE(tr_.Active());
  EXPECT_FALSE(db_.Connected());
  EXPECT_EQ(testDb_->scalar("SELECT COUNT(*) FROM t"), 0);
  // The statement is usable again on the next connection.
  connect();
  run({"insert into t values (2)"});
  tr_.Commit();
  EXPECT_EQ(testDb_->scalar("SELECT COUNT(*) FROM t"), 1);
}

TEST_F(ServerTest, DestroyingTheObjectsRollsBackAndDetaches) {
  testDb_->run("CREATE TABLE t (id INTEGER)");
  {
    test::Session s(testDb_->path());
    s.run("insert into t values (1)");
  }
  EXPECT_EQ(testDb_->scalar("SELECT COUNT(*) FROM t"), 0);
}

// The window's event loop, woken by a signal, retries its poll and leaves
// errno at EINTR; the command line's prompt may too. The embedded engine
// reads that errno in some of its own loops: every call must come back
// whatever errno the caller left, the detach after a request to end above all.
TEST(EmbeddedEngine, EveryCallComesBackWhateverErrnoTheCallerLeft) {
#ifdef _WIN32
  GTEST_SKIP() << "under Wine the client behind fbclient.dll is Linux's, to which a Windows path is no local path";
#endif
  ASSERT_TRUE(kLocaleSet);
  test::TempDir data;
  const std::string file = (data.path() / "LOCAL.fdb").string();
  test::createLocalDatabase(file);
  auto work = std::async(std::launch::async, [&] {
    Database db("fMainInv.LocalDB");
    Transaction tr(db, "fMainInv.TranUPD");
    Statement q(db, tr, "fMainInv.Query");
    db.DBName = file;
    db.DBParams = {"lc_ctype=None", "user_name=SYSDBA", "password=x"};
    const std::vector<std::function<void()>> steps = {
        [&] { db.Open(); },
        [&] { tr.StartTransaction(); },
        [&] {
          q.SQL().Add("SELECT 1 FROM RDB$DATABASE");
          q.ExecQuery();
        },
        [&] { q.Next(); },
        [&] { q.Close(); },
        [&] { tr.Commit(); },
        [&] { tr.StartTransaction(); },
        [&] { db.Close(); },
    };
    for (const auto& step : steps) {
      errno = EINTR;
      step();
    }
  });
  // No measure of time: a call that spins never returns, and a test that
  // waited for it would only end at the suite's own limit.
  if (work.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
    std::fprintf(stderr, "a call into the embedded engine never came back\n");
    std::_Exit(1);
  }
  EXPECT_NO_THROW(work.get());
}

}  // namespace
}  // namespace tornavel::db
