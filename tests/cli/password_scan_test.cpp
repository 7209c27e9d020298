// After the command line's login, no copy of the password is left in the
// process's memory but those of the Firebird client library, which the
// program cannot reach. The steps are the command line's own: the password
// file read by its reader, the login, the password dropped right after it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <iostream>
#include <optional>
#include <string>

#include "cli/password.h"
#include "db/database.h"
#include "session/login.h"
#include "support/fbtest.h"
#include "support/memscan.h"
#include "support/tempdir.h"

namespace tornavel {
namespace {

using test::FbServer;
using test::Hit;
using test::MemoryScan;
using test::ScanPassword;
using test::TestDatabase;

// As the command line does at its start.
const bool kLocaleSet = std::setlocale(LC_CTYPE, "") != nullptr;

bool outsideTheProgram(const Hit& h) { return h.owner.rfind("libfbclient", 0) == 0; }

TEST(PasswordScan, CommandLineLeavesNoCopyOfItsOwn) {
  if (!MemoryScan::available()) GTEST_SKIP() << "needs the sanitizer build (scripts/test)";
  ASSERT_TRUE(FbServer::configured()) << "run the suite through scripts/test";
  ASSERT_TRUE(kLocaleSet);
  ASSERT_STREQ(::nl_langinfo(CODESET), "UTF-8") << "the locale's encoding is taken to be UTF-8";
  MemoryScan scan;
  scan.mark("set-up");
  const ScanPassword password;
  TestDatabase company("escaneo");
  const std::string user = "ESCANEO_" + std::to_string(::getpid());
  company.run("CREATE USER " + user + " PASSWORD x'" + password.hex() + "'");
  struct DropUser {
    const TestDatabase& db;
    std::string user;
    ~DropUser() { db.run("DROP USER " + user); }
  } dropUser{company, user};

  test::TempDir dir;
  const std::string file = (dir.path() / "clave").string();
  {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string_view bytes = password.utf8();
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::write(fd, "\n", 1), 1);
    ::close(fd);
  }

  db::Database LocalDB("fMainInv.LocalDB");
  db::Transaction TranUPD(LocalDB, "fMainInv.TranUPD");
  LocalDB.DBName = company.path();
  scan.mark("the password's reading and the attach");
  {
    Secret password = cli::obtainPassword(file, "");
    const std::optional<std::string> failure = session::logIn(LocalDB, TranUPD, user, password.view());
    ASSERT_FALSE(failure) << *failure;
  }
  ASSERT_TRUE(LocalDB.Connected());
  scan.mark("the scan");

  std::cout << test::control(scan, user) << "\n";
  const std::vector<Hit> hits = scan.find(password.patterns(), password.ownCopies());
  std::cout << hits.size() << " copies of the password after the command line's attach:\n";
  for (const Hit& h : hits) {
    std::cout << "  " << test::describe(h) << "\n";
    EXPECT_TRUE(outsideTheProgram(h)) << test::describe(h);
  }
  LocalDB.Close();
}

}  // namespace
}  // namespace tornavel
