// The login against the private test server: what the operator reads for
// each way it can fail.

#include "app/conectabd.h"
#include "session/login.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "support/fbtest.h"
#include "support/recordingbox.h"
#include "support/tempdir.h"

namespace tornavel::test {
namespace {

// Members are destroyed in reverse order of declaration, so the transaction goes before the
// connection it was built on, and the test database goes after both.
class ConectaTest : public ::testing::Test {
 protected:
  // The database takes the name of the running test, so tests of this fixture do not share one. A
  // failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(FbServer::configured()) << "run the suite through scripts/test";
    testDb_ = std::make_unique<TestDatabase>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    createCompanySchema(*testDb_);
  }
  // The path is not a parameter: it is read from LocalDB.DBName, which a test must set before the
  // call.
  bool conecta(const std::string& password, const std::string& library = "fbclient.dll") {
    return app::ConectaBD(LocalDB, TranUPD, "SYSDBA", password, box_, library);
  }

  std::unique_ptr<TestDatabase> testDb_;
  db::Database LocalDB{"fMainInv.LocalDB"};
  db::Transaction TranUPD{LocalDB, "fMainInv.TranUPD"};
  RecordingBox box_;
};

TEST_F(ConectaTest, EachFailureIsReportedInItsOwnWords) {
  struct Case {
    const char* what;
    std::string path;
    std::string password;
    std::string library;
    // A function rather than an expected string, because some texts are fixed in full while others
    // can only be checked by how they begin.
    std::function<void(const std::string&)> check;
  };
  // This names the host the suite really uses, so the login gets as far as the server and fails on
  // the file alone.
  const std::string missingFile = FbServer::host() + ":" + FbServer::dataDir() + "/no-such-company.fdb";
  const std::vector<Case> cases = {
      {"wrong password", testDb_->path(), "wrong", "fbclient.dll",
       [](const std::string& text) { EXPECT_EQ(text, "El nombre de usuario o la contraseña no son válidos"); }},
      {"unknown host", "nosuchhost.invalid:/datos/x.fdb", FbServer::password(), "fbclient.dll",
       [](const std::string& text) {
         // Searching backwards from position 0 can match only there, so this asks whether the text
         // starts with the prefix; a match further on gives npos, not 0.
         EXPECT_EQ(text.rfind("fMainInv.LocalDB:\r\n", 0), 0u) << text;
         EXPECT_NE(text.find("nosuchhost.invalid"), std::string::npos) << text;
       }},
      {"nothing listening", "127.0.0.1/1:/datos/x.fdb", FbServer::password(), "fbclient.dll",
       [](const std::string& text) { EXPECT_EQ(text.rfind("fMainInv.LocalDB:\r\n", 0), 0u) << text; }},
      {"missing database file", missingFile, FbServer::password(), "fbclient.dll",
       [](const std::string& text) { EXPECT_EQ(text.rfind("Error 335544344\rfMainInv.LocalDB:\r\n", 0), 0u) << text; }},
      {"empty path", "", FbServer::password(), "fbclient.dll",
       [](const std::string& text) { EXPECT_EQ(text, "Error 0\rDatabase name is missing."); }},
      {"no client library", testDb_->path(), FbServer::password(), "libtornavel-no-such-client.so.9",
       [](const std::string& text) { EXPECT_EQ(text.rfind("System Error.  Code: ", 0), 0u) << text; }},
  };
  // The cases share one connection object, so each also shows that the failure before it left
  // LocalDB fit for another attempt.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box_.shown.clear();
    LocalDB.DBName = c.path;
    EXPECT_FALSE(conecta(c.password, c.library));
    EXPECT_FALSE(LocalDB.Connected());
    // Exactly one box per failure. This is an ASSERT because the lines below index shown[0], which
    // does not exist if no box came up.
    ASSERT_EQ(box_.shown.size(), 1u);
    EXPECT_EQ(box_.shown[0].caption, "Error");
    EXPECT_EQ(box_.shown[0].flags, app::MB_OK | app::MB_ICONERROR);
    c.check(box_.shown[0].text);
  }
}

TEST_F(ConectaTest, TrailingBlanksOfThePasswordAreNotSentLeadingOnesAre) {
  LocalDB.DBName = testDb_->path();
  EXPECT_TRUE(conecta(FbServer::password() + "   "));
  EXPECT_TRUE(box_.shown.empty());
  // Appended, not " " + the password: a literal + a string is inserted,
  // and there GCC 12 at -O2 warns falsely (-Wrestrict, GCC bug 105329).
  EXPECT_FALSE(conecta(std::string(" ").append(FbServer::password())));
  // The successful login above showed nothing, so this one box belongs to the login with the
  // leading blank.
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].text, "El nombre de usuario o la contraseña no son válidos");
}

TEST_F(ConectaTest, ReconnectingRollsBackTheOpenTransaction) {
  LocalDB.DBName = testDb_->path();
  ASSERT_TRUE(conecta(FbServer::password()));
  db::Statement q(LocalDB, TranUPD);
  TranUPD.StartTransaction();
  q.SQL().Add("insert into almacenes values (1, 'Centro', 'S')");
  q.ExecQuery();
  // The second login comes while the insert is still uncommitted, so it has to end that
  // transaction itself.
  ASSERT_TRUE(conecta(FbServer::password()));
  EXPECT_FALSE(TranUPD.Active());
  // The count is asked through testDb_, not LocalDB. Had the reconnection committed the insert, it
  // would be 1.
  EXPECT_EQ(testDb_->scalar("SELECT COUNT(*) FROM almacenes"), 0);
  // A failed reconnection leaves the connection closed.
  EXPECT_FALSE(conecta("wrong"));
  EXPECT_FALSE(LocalDB.Connected());
}

// The box the window shows when the locale's encoding (here ASCII, where Qt
// finds no UTF-8 locale to switch to) cannot hold a character of the login:
// the refusal itself, not the server's words about a name never typed.
TEST_F(ConectaTest, ALocaleThatCannotHoldACharacterIsRefusedBeforeTheAttach) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows sends the login in its ANSI code page, not in a locale's encoding";
#endif
  struct Case {
    const char* what;
    std::string path;
    std::string password;
    std::string text;
  };
  // Both messages end in these words. ANSI_X3.4-1968 is the name glibc gives the ASCII encoding of
  // the "C" locale set below.
  const std::string cannot =
      "que la codificación de caracteres de la configuración regional (ANSI_X3.4-1968) no puede representar; "
      "use una configuración regional UTF-8, por ejemplo LANG=C.UTF-8 (locale -a dice cuáles hay)";
  // No file of this name is created: the refusal has to come before anything looks for it.
  const std::string accented = FbServer::host() + ":" + testDb_->directory() + "AÑO.fdb";
  // The path's message quotes the path and the character at fault; the password's says only that
  // there is one, so no part of the password is shown.
  const std::vector<Case> cases = {
      {"accented path", accented, FbServer::password(),
       "la ruta de la base de datos " + accented + " tiene «Ñ», " + cannot},
      {"accented password", testDb_->path(), "contraseña", "la contraseña tiene un carácter " + cannot},
  };
  // Copied into a string because setlocale may overwrite the text it returned on the next call.
  // The locale belongs to the whole process, so it must be put back for the tests that follow.
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box_.shown.clear();
    LocalDB.DBName = c.path;
    EXPECT_FALSE(conecta(c.password));
    ASSERT_EQ(box_.shown.size(), 1u);
    EXPECT_EQ(box_.shown[0].caption, "Error");
    EXPECT_EQ(box_.shown[0].text, c.text);
  }
  std::setlocale(LC_CTYPE, previous.c_str());
}

TEST(LoginFailureText, DependsOnTheFirebirdCode) {
  const std::string msg = "fMainInv.LocalDB:\r\nDetalle.\r\n";
  // Three outcomes: the network codes pass the message on untouched, 335544472 replaces it with
  // fixed words, and the other codes tried, 0 included, put "Error", the code and a carriage
  // return before it.
  const std::vector<std::pair<int, std::string>> cases = {
      {335544375, msg},  // isc_unavailable
      {335544706, msg},  // isc_host_unknown
      {335544721, msg},  // isc_network_error
      {335544472, "El nombre de usuario o la contraseña no son válidos"},
      {335544344, "Error 335544344\r" + msg},
      {0, "Error 0\r" + msg},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(session::loginFailureText(code, msg), text) << code;
}

TEST(ConectaLocal, PlainLocalPathOpensThroughTheEmbeddedEngine) {
#ifdef _WIN32
  GTEST_SKIP() << "under Wine the client behind fbclient.dll is Linux's, to which a Windows path is no local path";
#endif
  // Declared first so that the folder is removed last, after the statement, transaction and
  // connection that use the file in it.
  TempDir dir;
  const std::string file = (dir.path() / "LOCAL.fdb").string();
  createLocalDatabase(file);
  db::Database LocalDB("fMainInv.LocalDB");
  db::Transaction TranUPD(LocalDB, "fMainInv.TranUPD");
  db::Statement Query(LocalDB, TranUPD, "fMainInv.Query");
  RecordingBox box;
  // A bare path with no host before it, unlike the "host:path" form used against the server.
  LocalDB.DBName = file;
  // The embedded engine checks no password.
  ASSERT_TRUE(app::ConectaBD(LocalDB, TranUPD, "SYSDBA", "cualquiera", box)) << box.shown.front();
  TranUPD.StartTransaction();
  // rdb$database is Firebird's system table of exactly one row, so a count of 1 shows that the
  // query really ran.
  Query.SQL().Add("select count(*) from rdb$database");
  Query.ExecQuery();
  EXPECT_EQ(Query.Fields(0).AsInteger(), 1);
  TranUPD.Commit();
}

}  // namespace
}  // namespace tornavel::test
