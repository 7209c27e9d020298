// After "Conectar", no copy of the password is left in the process's memory
// but the password box's own (the box shows its text as long as the window
// lives, and Qt 6.8's box copies it to paint itself) and those of the
// Firebird client library, which the program cannot reach. The password is
// typed a key at a time, as the operator does.

#include <gtest/gtest.h>

#include <langinfo.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <clocale>
#include <iostream>
#include <string>

#include "support/asan.h"
#include "support/fbtest.h"
#include "support/memscan.h"
#include "window_fixture.h"

#ifdef TORNAVEL_ASAN
// Who made a copy shows in its allocation stack, which the sanitizer's fast
// unwinder loses in a library built without frame pointers (Debian 13's Qt).
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif

namespace tornavel::test {
namespace {

// A copy the password box made of its own text to paint itself, inside Qt.
bool madeByTheBox(const Hit& h) {
  return h.owner.rfind("Qt ", 0) == 0 && h.stack.find("QLineEdit::paintEvent") != std::string::npos;
}

TEST(PasswordScan, ConectarLeavesNoCopyButTheBoxsOwn) {
  if (!MemoryScan::available()) GTEST_SKIP() << "needs the sanitizer build (scripts/test)";
  ASSERT_TRUE(FbServer::configured()) << "run the suite through scripts/test";
  ASSERT_STREQ(::nl_langinfo(CODESET), "UTF-8") << "the locale's encoding is taken to be UTF-8";
  MemoryScan scan;
  scan.mark("set-up");
  const ScanPassword password;
  TestDatabase company("escaneo-ventana");
  createCompanySchema(company);
  const std::string user = "ESCANEO_V" + std::to_string(::getpid());
  company.exec({"CREATE USER " + user + " PASSWORD x'" + password.hex() + "'",
                "GRANT SELECT ON almacenes TO USER " + user, "GRANT SELECT ON conceptos_in TO USER " + user});
  struct DropUser {
    const TestDatabase& db;
    std::string user;
    ~DropUser() { db.run("DROP USER " + user); }
  } dropUser{company, user};

  WindowHarness t;
  t.writeClientIni("EMPRESAS", company.company());
  t.writeCatalogue("EMPRESAS", FbServer::host(), company.directory());
  app::TfMainInv& w = t.start();
  ASSERT_TRUE(t.box_.shown.empty()) << t.box_.shown.front();
  w.vUsuario->setText(QString::fromStdString(user));
  // One key at a time, as the operator types it: no string of the test's
  // holds the password.
  const std::string_view utf16 = password.utf16le();
  for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
    const QChar c(
        static_cast<char16_t>(static_cast<unsigned char>(utf16[i]) | static_cast<unsigned char>(utf16[i + 1]) << 8));
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w.vPass, &press);
    QApplication::sendEvent(w.vPass, &release);
  }
  scan.mark("\"Conectar\"");
  EXPECT_TRUE(t.press(w.bConecta).empty());
  ASSERT_TRUE(w.LocalDB.Connected());
  scan.mark("the scan");

  // The box's text is the box's own, not a copy: it is what the window
  // shows (as asterisks), and it stays for as long as the box does.
  const QString boxText = w.vPass->text();
  std::vector<std::pair<const void*, std::size_t>> ignore = password.ownCopies();
  std::cout << control(scan, user) << "\n";
  const std::vector<Hit> hits = scan.find(password.patterns(), ignore);
  std::cout << hits.size() << " copies of the password after \"Conectar\":\n";
  for (const Hit& h : hits) {
    const bool box = h.address == reinterpret_cast<std::uintptr_t>(boxText.constData()) || madeByTheBox(h);
    std::cout << "  " << describe(h) << (box ? "\n      (the password box's own text)" : "") << "\n";
    EXPECT_TRUE(box || h.owner.rfind("libfbclient", 0) == 0) << describe(h);
  }
}

}  // namespace
}  // namespace tornavel::test
