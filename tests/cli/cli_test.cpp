// The program run from the command line against the private Firebird server,
// as a nightly job would run it: what it prints, its exit status, and what it
// leaves in the queue, read back through a connection of the suite's own.

#include <gtest/gtest.h>
#include <langinfo.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <cstring>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <atomic>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "support/failingcall.h"
#include "support/process.h"
#include "support/fbtest.h"
#include "support/silentserver.h"
#include "support/sondel.h"
#include "support/tempdir.h"

namespace tornavel::test {
namespace {

// The suite's own connections name database files too, and the Firebird
// client takes its encoding from the locale once, at its first call.
const bool kLocaleSet = std::setlocale(LC_CTYPE, "") != nullptr;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Where the password comes from for one run of `pendientes`, and what the
// program says.
struct PasswordCase {
  const char* what;
  std::optional<std::string> env;   // ISC_PASSWORD, or none
  std::optional<std::string> file;  // --contrasena-archivo, or none
  int status;
  std::string err;
};

// Whether every folder on the way to `path` lets other users through.
bool othersMayEnter(const std::filesystem::path& path) {
  for (std::filesystem::path p = std::filesystem::absolute(path);; p = p.parent_path()) {
    struct stat st = {};
    if (::stat(p.c_str(), &st) != 0 || (S_ISDIR(st.st_mode) && (st.st_mode & S_IXOTH) == 0)) return false;
    if (p == p.parent_path()) return true;
  }
}

// A company with two warehouses, an entry and an exit concept, documents
// around the first days of December, and one queue row of another table
// that no command may touch.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FbServer::configured()) << "run the suite through scripts/test";
    db_ = std::make_unique<TestDatabase>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    createCompanySchema(*db_);
    db_->exec({
        "INSERT INTO almacenes VALUES (1, 'Centro', 'S')",
        "INSERT INTO almacenes VALUES (2, 'Norte', 'N')",
        "INSERT INTO conceptos_in VALUES (10, 'E', 'Compra')",
        "INSERT INTO conceptos_in VALUES (20, 'S', 'Venta')",
        "INSERT INTO doctos_in VALUES (101, '2026-12-01', 10, 1)",
        "INSERT INTO doctos_in VALUES (102, '2026-12-05', 20, 1)",
        "INSERT INTO doctos_in VALUES (103, '2026-12-05', 10, 2)",
        "INSERT INTO doctos_in VALUES (104, '2026-12-10', 10, 1)",
        "INSERT INTO doctos_in VALUES (105, '2026-11-30', 10, 1)",
        "INSERT INTO exp_sync_id VALUES (1013, 7, 'U')",
    });
    writeSettings("EMPRESAS", db_->company());
    writeCatalogue("EMPRESAS", FbServer::host(), db_->directory());
  }

  void writeSettings(const std::string& connection, const std::string& company) {
    writeClientIni(sondel_, connection, company);
  }
  void writeCatalogue(const std::string& connection, const std::string& server, const std::string& dir) {
    test::writeCatalogue(prefix_, catalogueEntry("_" + connection + "_", server, dir));
  }

  // Runs the program in Sondel's folder with the right password in the
  // environment, unless the invocation says otherwise.
  ProgramRun tornavel(std::vector<std::string> args, Invocation inv = {}) {
    inv.args = std::move(args);
    if (inv.cwd.empty()) inv.cwd = sondel_.path().string();
    inv.env.emplace("WINEPREFIX", prefix_.path().string());
    inv.env.emplace("ISC_PASSWORD", FbServer::password());
    // Nothing of a display, as under cron.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) inv.env.emplace(name, std::nullopt);
    return runProgram(program_, inv);
  }

  // Runs `pendientes` with each case's password sources on top of `base`.
  void expectPasswordCases(const std::vector<PasswordCase>& cases, const Invocation& base = {}) {
    for (const PasswordCase& c : cases) {
      SCOPED_TRACE(c.what);
      Invocation inv = base;
      inv.env["ISC_PASSWORD"] = c.env;
      std::vector<std::string> args = {"pendientes"};
      if (c.file) args.insert(args.end(), {"--contrasena-archivo", *c.file});
      const ProgramRun r = tornavel(args, inv);
      EXPECT_FALSE(r.timedOut);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.out, c.status == cli::kDone ? "Documentos de inventario en la cola: 0\n" : "");
    }
  }

  // The program built beside the suite, or another build of it standing in
  // its place: scripts/test-windows runs this table through the Windows
  // program under Wine.
  static std::string programUnderTest() {
    const char* other = std::getenv("TORNAVEL_PROGRAM_UNDER_TEST");
    return other && *other ? other : TORNAVEL_PROGRAM;
  }
  // The Linux program itself: it reads a Wine prefix's system.reg, and opens
  // a plain path through the embedded engine.
  static bool linuxProgram() { return programUnderTest() == TORNAVEL_PROGRAM; }

  std::vector<std::string> queue() const {
    return db_->rows("SELECT tabla_id, id, d_tipo FROM exp_sync_id ORDER BY tabla_id, id");
  }
  void enqueue(const std::vector<int>& ids) const {
    for (int id : ids) db_->run("INSERT INTO exp_sync_id VALUES (1012, " + std::to_string(id) + ", 'U')");
  }

  // The user's own folder, with Sondel's folder and the Wine prefix as the
  // fixture made them, under a folder every user may pass through; the
  // program too, copied there when the build tree is closed to others.
  struct UserHome {
    std::unique_ptr<TempDir> dir;
    std::filesystem::path sondel, wine;
    // What the user's own session has: a home, a Wine prefix and a
    // temporary folder of theirs. This process's TMPDIR may be closed to
    // them, and valgrind, tracing the program, writes there.
    void enter(Invocation& inv) const {
      inv.env["WINEPREFIX"] = wine.string();
      inv.env["HOME"] = dir->path().string();
      inv.env["TMPDIR"] = dir->path().string();
    }
  };
  void makeHome(const RunAs& user, UserHome& home) {
    const std::filesystem::path tmp = std::filesystem::temp_directory_path();
    home.dir = std::make_unique<TempDir>(othersMayEnter(tmp) ? tmp : std::filesystem::path("/tmp"));
    const std::filesystem::path& dir = home.dir->path();
    ASSERT_TRUE(othersMayEnter(dir.parent_path())) << dir;
    home.sondel = dir / "sondel";
    home.wine = dir / "wine";
    std::filesystem::copy(sondel_.path(), home.sondel, std::filesystem::copy_options::recursive);
    std::filesystem::copy(prefix_.path(), home.wine, std::filesystem::copy_options::recursive);
    // A build tree in root's home is closed to others: the user runs a copy.
    struct stat st = {};
    if (!othersMayEnter(std::filesystem::path(program_).parent_path()) || ::stat(program_.c_str(), &st) != 0 ||
        (st.st_mode & S_IXOTH) == 0) {
      const std::filesystem::path copy = dir / "tornavel";
      std::filesystem::copy_file(program_, copy);
      std::filesystem::permissions(copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
      program_ = copy.string();
    }
    ASSERT_EQ(::chown(dir.c_str(), user.uid, user.gid), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
      ASSERT_EQ(::lchown(entry.path().c_str(), user.uid, user.gid), 0) << entry.path();
  }

  std::unique_ptr<TestDatabase> db_;
  std::string program_ = programUnderTest();
  TempDir sondel_;
  TempDir prefix_;
};

const std::vector<std::string> kDecember = {"enviar", "--desde", "2026-12-01", "--hasta", "2026-12-10"};

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The lines at the end of standard error that begin with "ayuda: ", and
// what came before them.
std::pair<std::string, std::string> splitHints(const std::string& err) {
  std::size_t at = err.size();
  while (at > 0) {
    const std::size_t newline = at >= 2 ? err.rfind('\n', at - 2) : std::string::npos;
    const std::size_t line = newline == std::string::npos ? 0 : newline + 1;
    if (err.compare(line, 7, "ayuda: ") != 0) break;
    at = line;
  }
  return {err.substr(0, at), err.substr(at)};
}

TEST_F(CliTest, EnviarQueuesTheDocumentsOfTheRangeAndFilters) {
  struct Case {
    std::vector<std::string> args;
    std::string printed;
    std::vector<std::string> queued;  // ids of table 1012, in order
  };
  const std::vector<Case> cases = {
      {kDecember, "Se enviarán 4 documentos", {"101", "102", "103", "104"}},
      {plus(kDecember, {"--concepto", "-1", "--almacen", "-1"}),
       "Se enviarán 4 documentos",
       {"101", "102", "103", "104"}},
      {plus(kDecember, {"--concepto", "10"}), "Se enviarán 3 documentos", {"101", "103", "104"}},
      {plus(kDecember, {"--almacen", "2"}), "Se enviará un documento", {"103"}},
      {plus(kDecember, {"--concepto", "20", "--almacen", "1"}), "Se enviará un documento", {"102"}},
      // Both ends of the range are included.
      {{"enviar", "--desde", "2026-11-30", "--hasta", "2026-12-01"}, "Se enviarán 2 documentos", {"101", "105"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed + " / " + c.args.back());
    db_->run("DELETE FROM exp_sync_id WHERE tabla_id = 1012");
    const ProgramRun r = tornavel(c.args);
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(r.out, c.printed + "\n");
    EXPECT_EQ(r.err, "");
    std::vector<std::string> expected = {};
    for (const std::string& id : c.queued) expected.push_back("1012|" + id + "|U");
    expected.push_back("1013|7|U");
    EXPECT_EQ(queue(), expected);
  }
}

TEST_F(CliTest, NoEnviarEmptiesTheInventoryQueueOnly) {
  enqueue({101, 102});
  ProgramRun r = tornavel({"no-enviar"});
  EXPECT_EQ(r.status, cli::kDone) << r.err;
  EXPECT_EQ(r.out, "Ya NO se enviarán 2 documentos\n");
  EXPECT_EQ(queue(), std::vector<std::string>{"1013|7|U"});

  enqueue({104});
  r = tornavel({"no-enviar"});
  EXPECT_EQ(r.out, "Ya no se enviará un documento\n");
  r = tornavel({"no-enviar"});
  EXPECT_EQ(r.out, "Ya NO se enviarán 0 documentos\n");
  EXPECT_EQ(queue(), std::vector<std::string>{"1013|7|U"});
}

TEST_F(CliTest, PendientesCountsTheInventoryRowsOfTheQueue) {
  ProgramRun r = tornavel({"pendientes"});
  EXPECT_EQ(r.status, cli::kDone) << r.err;
  EXPECT_EQ(r.out, "Documentos de inventario en la cola: 0\n");
  // A document queued twice stands there twice, and the distinct documents
  // are said beside the rows.
  enqueue({101, 102, 102});
  r = tornavel({"pendientes"});
  EXPECT_EQ(r.status, cli::kDone) << r.err;
  EXPECT_EQ(r.out, "Documentos de inventario en la cola: 3 (2 documentos distintos)\n");

  // Someone at work in Microsip has queued a document and not saved yet:
  // the count goes on with what is committed, without a conflict.
  Session other(db_->path());
  other.run("INSERT INTO exp_sync_id VALUES (1012, 104, 'U')");
  r = tornavel({"pendientes"});
  EXPECT_EQ(r.status, cli::kDone) << r.err;
  EXPECT_EQ(r.out, "Documentos de inventario en la cola: 3 (2 documentos distintos)\n");
  other.tr.Rollback();
}

TEST_F(CliTest, SimularTellsTheCountAndLeavesTheQueueAsItWas) {
  enqueue({101, 102});
  const std::vector<std::string> before = queue();
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {plus(kDecember, {"--simular"}), "Se enviarían 4 documentos"},
      {plus(kDecember, {"--almacen", "2", "--simular"}), "Se enviaría un documento"},
      {{"no-enviar", "--simular"}, "Ya NO se enviarían 2 documentos"},
  };
  for (const auto& [args, printed] : cases) {
    const ProgramRun r = tornavel(args);
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(r.out, printed + "\n");
    EXPECT_EQ(queue(), before) << printed;
  }
  db_->run("DELETE FROM exp_sync_id WHERE tabla_id = 1012 AND id = 102");
  const ProgramRun r = tornavel({"no-enviar", "--simular"});
  EXPECT_EQ(r.out, "Ya no se enviaría un documento\n");
  EXPECT_EQ(queue().size(), 2u);
}

// The ids --concepto and --almacen take, as nothing else shows them: the
// window's lists, read, cut and ordered as the window reads them.
TEST_F(CliTest, ConceptosAndAlmacenesListTheIdsTheFiltersTake) {
  db_->exec({
      "INSERT INTO conceptos_in VALUES (30, 'E', 'Ajuste')",
      "INSERT INTO almacenes VALUES (3, 'Sur', 'N')",
  });
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases = {
      // Entries before exits, each by name.
      {{"conceptos"}, "30\tEntrada - Ajuste\n10\tEntrada - Compra\n20\tSalida  - Venta\n"},
      {{"almacenes"}, "1\tCentro\tpredeterminado\n2\tNorte\n3\tSur\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ProgramRun r = tornavel(c.args);
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
  }
  // A company with none lists none, and neither order takes an operation's options.
  db_->exec({"DELETE FROM doctos_in", "DELETE FROM almacenes"});
  EXPECT_EQ(tornavel({"almacenes"}).out, "");
  EXPECT_EQ(tornavel({"conceptos", "--simular"}).status, cli::kUsage);
  EXPECT_EQ(queue(), std::vector<std::string>{"1013|7|U"});
}

// A UTF-8 text as a literal of the UTF8 character set: the suite's own
// statements travel in the Windows code page.
std::string utf8Literal(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "_UTF8 x'";
  for (const unsigned char c : text) out += {kHex[c >> 4], kHex[c & 15]};
  return out + "'";
}

// The lists as the company stores them reach the lines unchanged: names
// stored as UTF8, full to their declared length, NULL in the first row,
// and a list with no record lists nothing at all.
TEST_F(CliTest, TheListsSayTheNamesAsStored) {
  struct Case {
    const char* what;
    std::vector<std::string> statements;
    std::string concepts, warehouses;
  };
  const std::string utf8 = " CHARACTER SET UTF8";
  const std::vector<Case> cases = {
      {"UTF8 names, full",
       {"DROP TABLE almacenes", "DROP TABLE conceptos_in",
        "CREATE TABLE almacenes (almacen_id INTEGER, nombre VARCHAR(8)" + utf8 + ", es_predet CHAR(1))",
        "CREATE TABLE conceptos_in (concepto_in_id INTEGER, naturaleza CHAR(1), nombre VARCHAR(15)" + utf8 + ")",
        "INSERT INTO almacenes VALUES (1, " + utf8Literal("Almacené") + ", NULL)",
        "INSERT INTO almacenes VALUES (2, " + utf8Literal("Caja € ñ") + ", 'S')",
        "INSERT INTO conceptos_in VALUES (10, 'E', " + utf8Literal("Devolución dañé") + ")",
        "INSERT INTO conceptos_in VALUES (20, 'S', " + utf8Literal("Ünïcödé €uros ñ") + ")"},
       "10\tEntrada - Devolución dañé\n20\tSalida  - Ünïcödé €uros ñ\n",
       "1\tAlmacené\n2\tCaja € ñ\tpredeterminado\n"},
      // The warehouses come in the order they are stored: a new table keeps
      // its inserts' order, where one with deleted rows may fill their room
      // first, once the server has collected them.
      {"the first row's name NULL",
       {"DROP TABLE almacenes", "DELETE FROM conceptos_in",
        "CREATE TABLE almacenes (almacen_id INTEGER, nombre VARCHAR(120), es_predet CHAR(1))",
        "INSERT INTO almacenes VALUES (1, NULL, 'S')", "INSERT INTO almacenes VALUES (2, 'Norte', NULL)",
        "INSERT INTO conceptos_in VALUES (10, 'E', NULL)", "INSERT INTO conceptos_in VALUES (20, 'E', 'Compra')"},
       "10\tEntrada - \n20\tEntrada - Compra\n",
       "1\t\tpredeterminado\n2\tNorte\n"},
      {"none", {"DELETE FROM doctos_in", "DELETE FROM almacenes", "DELETE FROM conceptos_in"}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db_->exec(c.statements);
    for (const auto& [order, out] : {std::pair{"conceptos", c.concepts}, std::pair{"almacenes", c.warehouses}}) {
      SCOPED_TRACE(order);
      const ProgramRun r = tornavel({order});
      EXPECT_EQ(r.status, cli::kDone) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, out);
    }
  }
}

// Only -1 stands for every record: any other id, -2 as well, is a record's,
// and narrows "enviar" to it or is refused as naming none.
TEST_F(CliTest, ANegativeIdOtherThanMinusOneIsAnIdLikeAnyOther) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
    std::vector<std::string> queued;  // ids of table 1012
  };
  const std::string usage = "\nPruebe «tornavel --help» para más información.\n";
  const std::vector<Case> cases = {
      {plus(kDecember, {"--almacen", "-2"}),
       cli::kUsage,
       "",
       "tornavel: no hay ningún almacén con el número -2" + usage,
       {}},
      {plus(kDecember, {"--concepto", "-2"}),
       cli::kUsage,
       "",
       "tornavel: no hay ningún concepto de inventarios con el número -2" + usage,
       {}},
  };
  const auto run = [&](const Case& c) {
    db_->run("DELETE FROM exp_sync_id WHERE tabla_id = 1012");
    const ProgramRun r = tornavel(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    std::vector<std::string> expected;
    for (const std::string& id : c.queued) expected.push_back("1012|" + id + "|U");
    expected.push_back("1013|7|U");
    EXPECT_EQ(queue(), expected);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back() + " " + c.args[c.args.size() - 2] + ", not listed");
    run(c);
  }
  db_->exec({"INSERT INTO almacenes VALUES (-2, 'Menos dos', 'N')",
             "INSERT INTO conceptos_in VALUES (-2, 'S', 'Merma')",
             "INSERT INTO doctos_in VALUES (106, '2026-12-02', 10, -2)",
             "INSERT INTO doctos_in VALUES (107, '2026-12-03', -2, 1)"});
  const std::vector<Case> listed = {
      {plus(kDecember, {"--almacen", "-2"}), cli::kDone, "Se enviará un documento\n", "", {"106"}},
      {plus(kDecember, {"--concepto", "-2"}), cli::kDone, "Se enviará un documento\n", "", {"107"}},
  };
  for (const Case& c : listed) {
    SCOPED_TRACE(c.args[c.args.size() - 2] + " -2, listed");
    run(c);
  }
}

// --detalle lists exactly the rows the statement wrote or took out: not the
// rows queued before, nor those another session is writing meanwhile.
TEST_F(CliTest, DetalleListsExactlyTheRowsTheStatementTouched) {
  enqueue({101});  // queued before, by someone else
  Session other(db_->path());
  other.run("INSERT INTO doctos_in VALUES (106, '2026-12-06', 10, 1)");
  other.run("INSERT INTO exp_sync_id VALUES (1012, 103, 'U')");
  const std::string touched =
      "101\t2026-12-01\t10\t1\n102\t2026-12-05\t20\t1\n103\t2026-12-05\t10\t2\n104\t2026-12-10\t10\t1\n";
  ProgramRun r = tornavel(plus(kDecember, {"--detalle", "--simular"}));
  EXPECT_EQ(r.status, cli::kDone) << r.err;
  EXPECT_EQ(r.out, touched + "Se enviarían 4 documentos\n");
  r = tornavel(plus(kDecember, {"--detalle", "--almacen", "2"}));
  EXPECT_EQ(r.status, cli::kDone) << r.err;
  EXPECT_EQ(r.out, "103\t2026-12-05\t10\t2\nSe enviará un documento\n");
  other.tr.Commit();

  // Taken out: every row, a row whose document is gone by its id alone; the
  // row another session is writing is not among them, and stays.
  enqueue({999});
  Session another(db_->path());
  another.run("INSERT INTO exp_sync_id VALUES (1012, 104, 'U')");
  r = tornavel({"no-enviar", "--detalle"});
  EXPECT_EQ(r.status, cli::kDone) << r.err;
  EXPECT_EQ(r.out,
            "101\t2026-12-01\t10\t1\n103\t2026-12-05\t10\t2\n103\t2026-12-05\t10\t2\n999\n"
            "Ya NO se enviarán 4 documentos\n");
  another.tr.Commit();
  EXPECT_EQ(queue(), (std::vector<std::string>{"1012|104|U", "1013|7|U"}));
}

// With others inserting documents and queue rows all the while, each run's
// lines are as many as its count says.
TEST_F(CliTest, DetalleAgreesWithItsCountWhileOthersWrite) {
  std::atomic<bool> done{false};
  std::string writerFailed;
  std::thread writer([&] {
    try {
      Session s(db_->path());
      for (int id = 2000; !done && id < 2000 + 100000; ++id) {
        s.tr.StartTransaction();
        s.run("INSERT INTO doctos_in VALUES (" + std::to_string(id) + ", '2026-12-03', 10, 1)");
        s.run("INSERT INTO exp_sync_id VALUES (1012, " + std::to_string(id) + ", 'U')");
        s.tr.Commit();
      }
    } catch (const std::exception& e) {
      writerFailed = e.what();
    }
  });
  for (const auto& args : {plus(kDecember, {"--detalle"}), std::vector<std::string>{"no-enviar", "--detalle"},
                           plus(kDecember, {"--detalle", "--solo-nuevos"})}) {
    for (int run = 0; run < 3; ++run) {
      const ProgramRun r = tornavel(args);
      EXPECT_EQ(r.status, cli::kDone) << r.err;
      std::vector<std::string> lines;
      std::istringstream in(r.out);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      ASSERT_FALSE(lines.empty());
      std::smatch m;
      ASSERT_TRUE(std::regex_search(lines.back(), m, std::regex("(\\d+) documentos?|un documento"))) << lines.back();
      const std::size_t count = m[1].matched ? std::stoul(m[1].str()) : 1;
      EXPECT_EQ(lines.size() - 1, count) << r.out;
    }
  }
  done = true;
  writer.join();
  EXPECT_EQ(writerFailed, "");
}

// A retried or catching-up job queues nothing twice, and says what it left.
TEST_F(CliTest, SoloNuevosLeavesTheQueuedDocumentsOut) {
  enqueue({101, 102, 102});
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::vector<std::string> queued;  // ids of table 1012, in order
  };
  const std::vector<Case> cases = {
      {plus(kDecember, {"--solo-nuevos", "--simular"}),
       "Se enviarían 2 documentos; se dejarían 2 que ya estaban en la cola\n",
       {"101", "102", "102"}},
      {plus(kDecember, {"--solo-nuevos", "--almacen", "2"}),
       "Se enviará un documento; se dejaron 0 que ya estaban en la cola\n",
       {"101", "102", "102", "103"}},
      {plus(kDecember, {"--solo-nuevos", "--detalle"}),
       "104\t2026-12-10\t10\t1\nSe enviará un documento; se dejaron 3 que ya estaban en la cola\n",
       {"101", "102", "102", "103", "104"}},
      {plus(kDecember, {"--solo-nuevos", "--concepto", "20"}),
       "Se enviarán 0 documentos; se dejó 1 que ya estaba en la cola\n",
       {"101", "102", "102", "103", "104"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const ProgramRun r = tornavel(c.args);
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(r.out, c.out);
    std::vector<std::string> expected;
    for (const std::string& id : c.queued) expected.push_back("1012|" + id + "|U");
    expected.push_back("1013|7|U");
    EXPECT_EQ(queue(), expected);
  }
}

// As the system's own tools do: the one line that matters, and where the
// usage is, not the whole of it.
TEST_F(CliTest, UsageErrorsSayWhatAndWhereTheHelpIs) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"borrar"}, "tornavel: orden desconocida: \"borrar\"\n"},
      {{"enviar", "--desde", "2026-12-01", "--hasta", "2026-12-32"},
       "tornavel: fecha no válida en --hasta: \"2026-12-32\" (se espera AAAA-MM-DD)\n"},
      {{"no-enviar", "--pass", "secreto"}, "tornavel: opción desconocida: --pass\n"},
      // A job with its dates swapped must not report an empty success.
      {{"enviar", "--desde", "2026-12-10", "--hasta", "2026-12-01"},
       "tornavel: el rango de fechas está al revés: --desde 2026-12-10 es posterior a --hasta 2026-12-01\n"},
      {{"--version", "extra"}, "tornavel: argumento de más: \"extra\"\n"},
      {{"pendientes", "extra"}, "tornavel: argumento de más: \"extra\"\n"},
  };
  for (const auto& [args, line] : cases) {
    SCOPED_TRACE(line);
    const ProgramRun r = tornavel(args);
    EXPECT_EQ(r.status, cli::kUsage);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, line + "Pruebe «tornavel --help» para más información.\n");
  }
  EXPECT_EQ(queue(), std::vector<std::string>{"1013|7|U"});
}

TEST_F(CliTest, AFilterThatNamesNothingIsRefusedAfterLookingAtTheLists) {
  for (const auto& [option, line] : std::vector<std::pair<std::string, std::string>>{
           {"--concepto", "tornavel: no hay ningún concepto de inventarios con el número 30\n"},
           {"--almacen", "tornavel: no hay ningún almacén con el número 30\n"}}) {
    const ProgramRun r = tornavel(plus(kDecember, {option, "30"}));
    EXPECT_EQ(r.status, cli::kUsage);
    // A usage error like any other.
    EXPECT_EQ(r.err, line + "Pruebe «tornavel --help» para más información.\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(queue(), std::vector<std::string>{"1013|7|U"});
}

TEST_F(CliTest, HelpAndVersion) {
  ProgramRun r = tornavel({"--help"});
  EXPECT_EQ(r.status, cli::kDone);
  EXPECT_EQ(r.err, "");
  for (const char* part :
       {"tornavel enviar --desde AAAA-MM-DD --hasta AAAA-MM-DD", "tornavel no-enviar", "tornavel pendientes",
        "ISC_PASSWORD", "--contrasena-archivo", "Estado de salida:", "  2  uso", "  3  configuración", "  4  conexión",
        "  5  operación", "  6  no se puede escribir el registro", "  7  salida", "--registro ARCH"})
    EXPECT_TRUE(contains(r.out, part)) << part;
  // What the password sources and --simular promise, word for word: the
  // order the sources are tried in, and that a rollback gives no generator
  // value back.
  std::string flat;
  for (const char ch : r.out)
    if (ch != ' ' && ch != '\n')
      flat += ch;
    else if (!flat.empty() && flat.back() != ' ')
      flat += ' ';
  for (const char* part :
       {"Se toma, en este orden: del archivo que nombra --contrasena-archivo, si se da (un archivo que no se puede "
        "leer o no es seguro es un error, aunque esté ISC_PASSWORD); si no, de la variable de entorno ISC_PASSWORD; "
        "si no, se pide en la terminal sin mostrarla.",
        "--simular hace el cambio, dice cuántos documentos tocaría y lo deshace: ninguna fila queda cambiada, pero "
        "los generadores (secuencias) que avancen los disparadores de la cola no vuelven atrás"})
    EXPECT_TRUE(contains(flat, part)) << part << " in\n" << r.out;
  // -h is --help, as in GNU tools.
  EXPECT_EQ(tornavel({"-h"}).out, r.out);
  r = tornavel({"--version"});
  EXPECT_EQ(r.status, cli::kDone);
  EXPECT_EQ(r.out, "tornavel 1.2.2.0\n");
}

TEST_F(CliTest, SettingsFailuresUseTheStartUpTexts) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::vector<std::string> lines;  // expected in standard error, in order
  };
  const std::vector<Case> cases = {
      {"no settings file",
       [this] { std::filesystem::remove(sondel_.path() / "SondelCliente.ini"); },
       {"tornavel: Este programa debe estar en la misma carpeta que Sondel"}},
      {"no company",
       [this] { writeSettings("EMPRESAS", ""); },
       {"tornavel: Debe configurar una conexión a Microsip en Sondel", "Conexión: EMPRESAS", "Empresa: "}},
      {"connection not in the catalogue",
       [this] { writeSettings("OTRA", "X"); },
       {"tornavel: No fue posible definir la conexión a la base de datos", "Conexión: OTRA", "Empresa: X"}},
      {"unreadable catalogue",
       [this] { prefix_.write("drive_c/ProgramData/Microsip/ProgramData.xml", "<ProgramData>"); },
       {"tornavel: No fue posible cargar la configuración XML",
        "tornavel: No fue posible definir la conexión a la base de datos"}},
      {"broken registry, no XML catalogue",
       [this] {
         std::filesystem::remove(prefix_.path() / "drive_c/ProgramData/Microsip/ProgramData.xml");
         prefix_.write("system.reg", "esto no es un registro\n");
       },
       {"system.reg: line 1: not a Wine registry file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!linuxProgram() && std::string(c.what).find("registry") != std::string::npos) continue;
    c.arrange();
    const ProgramRun r = tornavel({"pendientes"});
    EXPECT_EQ(r.status, cli::kSettings);
    EXPECT_EQ(r.out, "");
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      at = r.err.find(line, at);
      ASSERT_NE(at, std::string::npos) << line << " in\n" << r.err;
    }
    writeSettings("EMPRESAS", db_->company());
    writeCatalogue("EMPRESAS", FbServer::host(), db_->directory());
  }
}

// After the settings' own texts, where they were looked for: the folder and
// the two files, or the catalogue that was read and the Wine prefix it came
// from.
TEST_F(CliTest, SettingsFailuresSayWhereTheyLooked) {
  if (!linuxProgram()) GTEST_SKIP() << "the Windows program names Windows' own folders and no Wine prefix";
  TempDir elsewhere;
  const std::string prefix = prefix_.path().string();
  const std::string xml = prefix + "/drive_c/ProgramData/Microsip/ProgramData.xml";
  const std::string registry = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsip\\Conexiones";
  const std::string fromPrefix = " (el de WINEPREFIX o, sin ella, ~/.wine)\n";
  const std::string missing = (elsewhere.path() / "no-existe").string();
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::vector<std::string> args;
    std::optional<std::string> winePrefix;
    std::string hints;
  };
  const std::vector<Case> cases = {
      {"no settings file",
       [this] { std::filesystem::remove(sondel_.path() / "SondelCliente.ini"); },
       {"pendientes"},
       {},
       "ayuda: se buscaron SondelCliente.ini y SondelServidor.ini en la carpeta " + sondel_.path().string() +
           " y no hay ninguno; indique la carpeta de Sondel con --carpeta\n"},
      {"--carpeta at a folder without them",
       [] {},
       {"pendientes", "--carpeta", elsewhere.path().string()},
       {},
       "ayuda: se buscaron SondelCliente.ini y SondelServidor.ini en la carpeta " + elsewhere.path().string() +
           " y no hay ninguno; indique la carpeta de Sondel con --carpeta\n"},
      {"connection not in the XML catalogue",
       [this] { writeSettings("OTRA", "X"); },
       {"pendientes"},
       {},
       "ayuda: el catálogo de conexiones de Microsip que se leyó es el archivo " + xml +
           "\nayuda: el catálogo es el del prefijo de Wine " + prefix + fromPrefix},
      {"connection not in the registry",
       [this] {
         writeSettings("OTRA", "X");
         std::filesystem::remove(prefix_.path() / "drive_c/ProgramData/Microsip/ProgramData.xml");
         prefix_.write("system.reg",
                       "WINE REGISTRY Version 2\n#arch=win32\n\n"
                       "[Software\\\\Microsip\\\\Conexiones\\\\EMPRESAS] 1700000000\n"
                       "\"Directorio de datos\"=\"/datos/\"\n\n");
       },
       {"pendientes"},
       {},
       "ayuda: no hay catálogo XML de Microsip (se buscó " + xml +
           "), y la conexión se buscó en la clave del registro " + registry + " (en " + prefix +
           "/system.reg)\nayuda: el catálogo es el del prefijo de Wine " + prefix + fromPrefix},
      {"a Wine prefix that is not there",
       [this] { writeSettings("OTRA", "X"); },
       {"pendientes"},
       missing,
       "ayuda: no hay carpeta ProgramData donde buscar el catálogo XML de Microsip, y la conexión se buscó en la "
       "clave del registro " +
           registry + " (en " + missing + "/system.reg)\nayuda: el catálogo es el del prefijo de Wine " + missing +
           ", que no existe" + fromPrefix},
      // The file names no company: it was found, and says what to do itself.
      {"no company", [this] { writeSettings("EMPRESAS", ""); }, {"pendientes"}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    Invocation inv;
    if (c.winePrefix) inv.env["WINEPREFIX"] = *c.winePrefix;
    const ProgramRun r = tornavel(c.args, inv);
    EXPECT_EQ(r.status, cli::kSettings);
    const auto [text, hints] = splitHints(r.err);
    EXPECT_TRUE(contains(text, "tornavel: ")) << r.err;
    EXPECT_FALSE(contains(text, "ayuda")) << r.err;
    EXPECT_EQ(hints, c.hints) << r.err;
    writeSettings("EMPRESAS", db_->company());
    writeCatalogue("EMPRESAS", FbServer::host(), db_->directory());
  }
}

TEST_F(CliTest, CarpetaStandsForTheWorkingFolder) {
  TempDir elsewhere;
  Invocation inv;
  inv.cwd = elsewhere.path().string();
  ProgramRun r = tornavel({"pendientes", "--carpeta", sondel_.path().string()}, inv);
  EXPECT_EQ(r.status, cli::kDone) << r.err;
  EXPECT_EQ(r.out, "Documentos de inventario en la cola: 0\n");
  // Without it, the other folder has no settings, as for the window.
  r = tornavel({"pendientes"}, inv);
  EXPECT_EQ(r.status, cli::kSettings);
  // Then where it looked: SettingsFailuresSayWhereTheyLooked.
  EXPECT_EQ(splitHints(r.err).first, "tornavel: Este programa debe estar en la misma carpeta que Sondel\n");
  EXPECT_TRUE(contains(splitHints(r.err).second, "ayuda: se buscaron SondelCliente.ini y SondelServidor.ini")) << r.err;
  r = tornavel({"pendientes", "--carpeta", (elsewhere.path() / "no-existe").string()}, inv);
  EXPECT_EQ(r.status, cli::kSettings);
  EXPECT_TRUE(contains(r.err, "tornavel: no se puede trabajar en la carpeta ")) << r.err;
}

// Run from cron, no toolkit sets the locale: the program must still name an
// accented company's file in the locale's encoding, as the window does.
TEST_F(CliTest, AccentedCompanyAndFolderOpen) {
  ASSERT_TRUE(kLocaleSet);
  ASSERT_STREQ(::nl_langinfo(CODESET), "UTF-8") << "run the suite under a UTF-8 locale";
  TempDir root;
  const std::string folder = root.mkdir("Datos ñ").string() + "/";
  TestDatabase company(folder, "COMPAÑÍA");
  createCompanySchema(company);
  company.run("INSERT INTO exp_sync_id VALUES (1012, 1, 'U')");
  writeSettings("EMPRESAS",
                "COMPA\xD1\xCD"
                "A");  // as Sondel writes it
  for (const std::string& server : {FbServer::host(), std::string()}) {
    if (server.empty() && !linuxProgram()) continue;  // the test's Windows client has no embedded engine
    if (server.empty() && !embeddedEngineOpensServerFiles(company)) {
      std::cout << "[ SKIPPED  ] embedded engine: the server is of another Firebird version\n";
      continue;
    }
    SCOPED_TRACE(server.empty() ? "embedded engine" : "over the server");
    writeCatalogue("EMPRESAS", server, folder);
    const ProgramRun r = tornavel({"pendientes"});
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(r.out, "Documentos de inventario en la cola: 1\n");
  }
}

TEST_F(CliTest, LoginFailuresUseTheWindowsWords) {
  struct Case {
    const char* what;
    std::string server;
    std::string dir;
    std::string password;
    std::string errStart;  // the CRs of the window's text become line breaks; no window's path
  };
  const std::vector<Case> cases = {
      {"wrong password", FbServer::host(), db_->directory(), "equivocada",
       "tornavel: El nombre de usuario o la contraseña no son válidos\n"},
      {"no such database file", FbServer::host(), db_->directory() + "otra/", FbServer::password(),
       "tornavel: Error 335544344\nUnsuccessful execution caused by a system error"},
      {"nothing listening", "127.0.0.1/1", db_->directory(), FbServer::password(),
       "tornavel: Unsuccessful execution caused by a system error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeCatalogue("EMPRESAS", c.server, c.dir);
    Invocation inv;
    inv.env["ISC_PASSWORD"] = c.password;
    const ProgramRun r = tornavel({"no-enviar"}, inv);
    EXPECT_EQ(r.status, cli::kLogin);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << r.err;
    EXPECT_FALSE(contains(r.err, "\r")) << r.err;
  }
}

// Whatever fails, the statement or the commit itself, nothing is reported
// as done and nothing of the change stays.
TEST_F(CliTest, AFailedOperationIsRolledBackWhole) {
  enqueue({102});
  const std::vector<std::string> before = queue();
  std::unique_ptr<Session> other;
  struct Case {
    const char* what;
    std::function<void()> arrange, undo;
    std::vector<std::string> args;
    std::string err;  // a part of standard error
  };
  const std::vector<Case> cases = {
      // The queue refuses a document it already holds: the second of four
      // rows fails, and the first must not stay either.
      {"the statement fails half-way",
       [&] { db_->exec({"CREATE UNIQUE INDEX exp_sync_unico ON exp_sync_id (tabla_id, id)"}); },
       [&] { db_->exec({"DROP INDEX exp_sync_unico"}); }, kDecember, "tornavel: Invalid insert or update value(s)"},
      // Another connection holds the queue rows: no waiting, and nothing changes.
      {"another connection holds the rows",
       [&] {
         other = std::make_unique<Session>(db_->path());
         other->run("UPDATE exp_sync_id SET d_tipo = 'U' WHERE tabla_id = 1012");
       },
       [&] { other.reset(); },
       {"no-enviar"},
       "Update conflicts with concurrent update."},
      // The statement went through; the server refuses the commit.
      {"the commit fails",
       [&] {
         db_->run("CREATE EXCEPTION no_se_confirma 'no se confirma'");
         db_->run(
             "CREATE TRIGGER no_confirmar ON TRANSACTION COMMIT AS BEGIN "
             "IF (EXISTS (SELECT 1 FROM exp_sync_id WHERE tabla_id = 1012 AND id = 104)) THEN "
             "EXCEPTION no_se_confirma; END");
       },
       [&] {
         db_->run("DROP TRIGGER no_confirmar");
         db_->run("DROP EXCEPTION no_se_confirma");
       },
       kDecember, "No se confirma."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    const ProgramRun r = tornavel(c.args);
    EXPECT_EQ(r.status, cli::kFailed);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, c.err)) << r.err;
    EXPECT_FALSE(contains(r.err, "fMainInv")) << r.err;
    c.undo();
    EXPECT_EQ(queue(), before);
  }
}

// After a failure's text, unchanged, what the administrator can do about it,
// on lines of their own; nothing for a failure the codes cannot tell apart.
// The journal's line keeps the failure's first line only.
TEST_F(CliTest, FailuresTheAdministratorCanActOnEndWithWhatToDo) {
  TempDir logs;
  const std::filesystem::path journal = logs.path() / "registro.log";
  std::unique_ptr<Session> other;
  const auto none = [] {};
  struct Case {
    const char* what;
    std::string server;  // the catalogue's
    std::string password;
    std::function<void()> arrange, undo;
    std::vector<std::string> args;
    int status;
    std::string err;    // a part of the failure's own text
    std::string hints;  // the lines after it
  };
  const std::vector<Case> cases = {
      {"another session holds the queue rows",
       FbServer::host(),
       FbServer::password(),
       [&] {
         enqueue({102});
         other = std::make_unique<Session>(db_->path());
         other->run("UPDATE exp_sync_id SET d_tipo = 'U' WHERE tabla_id = 1012");
       },
       [&] {
         other.reset();
         db_->run("DELETE FROM exp_sync_id WHERE tabla_id = 1012");
       },
       {"no-enviar"},
       cli::kFailed,
       "Update conflicts with concurrent update.",
       "ayuda: otra sesión (Sondel, la ventana de Tornavel u otra ejecución de tornavel) está cambiando las mismas "
       "filas de la cola; no se cambió nada: vuelva a intentarlo cuando termine\n"},
      {"wrong password",
       FbServer::host(),
       "equivocada",
       none,
       none,
       {"pendientes"},
       cli::kLogin,
       "tornavel: El nombre de usuario o la contraseña no son válidos\n",
       "ayuda: el servidor no aceptó al usuario SYSDBA con esa contraseña: compruebe la que recibe el programa "
       "(ISC_PASSWORD, el archivo de --contrasena-archivo o la que se escribe cuando la pide)\n"},
      {"nothing listening",
       "127.0.0.1/1",
       FbServer::password(),
       none,
       none,
       {"pendientes"},
       cli::kLogin,
       "Unable to complete network request to host \"127.0.0.1\".",
       "ayuda: no se pudo conectar con el servidor de Firebird en 127.0.0.1: compruebe que está en marcha, que "
       "escucha en el puerto que nombra el catálogo de conexiones de Microsip (el 3050 si no nombra ninguno) y que "
       "ningún cortafuegos lo impide\n"},
      {"no such server",
       "servidor.invalid",
       FbServer::password(),
       none,
       none,
       {"pendientes"},
       cli::kLogin,
       "Unable to complete network request to host \"servidor.invalid\".",
       "ayuda: no se encontró el servidor servidor.invalid: compruebe el nombre del servidor en el catálogo de "
       "conexiones de Microsip y que esta máquina pueda resolverlo\n"},
      // Failures that no code tells the administrator's way out of.
      {"no such database file",
       FbServer::host(),
       FbServer::password(),
       [&] { writeCatalogue("EMPRESAS", FbServer::host(), db_->directory() + "otra/"); },
       none,
       {"pendientes"},
       cli::kLogin,
       "tornavel: Error 335544344\n",
       ""},
      {"the statement fails half-way", FbServer::host(), FbServer::password(),
       [&] {
         enqueue({102});
         db_->exec({"CREATE UNIQUE INDEX exp_sync_unico ON exp_sync_id (tabla_id, id)"});
       },
       [&] {
         db_->exec({"DROP INDEX exp_sync_unico"});
         db_->run("DELETE FROM exp_sync_id WHERE tabla_id = 1012");
       },
       kDecember, cli::kFailed, "tornavel: Invalid insert or update value(s)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(journal);
    writeCatalogue("EMPRESAS", c.server, db_->directory());
    c.arrange();
    Invocation inv;
    inv.env["ISC_PASSWORD"] = c.password;
    const ProgramRun r = tornavel(plus(c.args, {"--registro", journal.string()}), inv);
    c.undo();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    const auto [text, hints] = splitHints(r.err);
    EXPECT_TRUE(contains(text, c.err)) << r.err;
    EXPECT_FALSE(contains(text, "ayuda")) << r.err;
    EXPECT_EQ(hints, c.hints) << r.err;
    std::ifstream in(journal);
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_FALSE(contains(line, "ayuda")) << line;
  }
}

// The embedded engine's own failures, where a plain local path opens the
// company: another program holding the file under another engine setting,
// and a lock folder the user cannot write or the engine cannot make.
TEST_F(CliTest, EmbeddedEngineFailuresEndWithWhatToDo) {
  if (!linuxProgram()) GTEST_SKIP() << "the test's Windows client has no embedded engine";
  ASSERT_TRUE(kLocaleSet);
  TempDir data;
  const std::string file = (data.path() / (db_->company() + ".fdb")).string();
  createLocalDatabase(file);
  // Run as root, the lock folder's mode stops no one: the program runs as an
  // ordinary user instead, from a home of that user's own.
  const passwd* nobody = ::getpwnam("nobody");
  const bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    ASSERT_NE(nobody, nullptr) << "no user nobody to run the program as";
  }
  const RunAs user = asRoot ? RunAs{nobody->pw_uid, nobody->pw_gid} : RunAs{::geteuid(), ::getegid()};
  writeCatalogue("EMPRESAS", "", data.path().string() + "/");
  UserHome home;
  if (asRoot) {
    ASSERT_NO_FATAL_FAILURE(makeHome(user, home));
  }
  const std::string locked = data.mkdir("bloqueo-ajeno").string();
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);

  std::unique_ptr<Session> other;
  const auto none = [] {};
  struct Case {
    const char* what;
    std::string lockFolder;  // FIREBIRD_LOCK
    bool ordinaryUser;
    std::function<void()> arrange, undo;
    std::string err;  // a part of the failure's own text
    std::string hints;
  };
  const std::vector<Case> cases = {
      // The suite's own connection, on the engine as packaged, keeps the
      // file to itself.
      {"another program holds the file", std::getenv("FIREBIRD_LOCK") ? std::getenv("FIREBIRD_LOCK") : "", false,
       [&] { other = std::make_unique<Session>(file); }, [&] { other.reset(); },
       "Database already opened with engine instance, incompatible with current.",
       "ayuda: otro programa tiene abierto este archivo con el motor embebido de Firebird y otra configuración: "
       "ciérrelo y vuelva a intentarlo, o haga que los dos usen las mismas variables FIREBIRD y FIREBIRD_LOCK con un "
       "motor que comparta la base de datos (ServerMode = SuperClassic)\n"
       "ayuda: la compañía de demostración se abre con las que fija scripts/demo: FIREBIRD=demo/engine/root y "
       "FIREBIRD_LOCK=demo/lock\n"},
      {"a lock folder the user cannot write", locked + "/", true, none, none, "Permission denied.",
       "ayuda: este usuario no puede escribir en la carpeta de bloqueo del motor embebido de Firebird, " + locked +
           "/: agréguelo al grupo dueño de la carpeta (firebird, en la del sistema) o indique con FIREBIRD_LOCK una "
           "carpeta en la que pueda escribir, la misma para todos los programas que abran esta base de datos\n"},
      {"a lock folder the engine cannot make", (data.path() / "no-existe" / "bloqueo").string(), false, none, none, "",
       "ayuda: el motor embebido de Firebird no pudo crear su carpeta de bloqueo: compruebe que la carpeta que la "
       "contiene existe y que este usuario puede escribir en ella, o indique con FIREBIRD_LOCK una carpeta en la "
       "que pueda escribir, la misma para todos los programas que abran esta base de datos\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    Invocation inv;
    inv.env["FIREBIRD_LOCK"] = c.lockFolder;
    if (c.ordinaryUser && asRoot) {
      inv.user = user;
      inv.cwd = home.sondel.string();
      home.enter(inv);
    }
    const ProgramRun r = tornavel({"pendientes"}, inv);
    c.undo();
    EXPECT_EQ(r.status, cli::kLogin);
    const auto [text, hints] = splitHints(r.err);
    EXPECT_TRUE(contains(text, c.err)) << r.err;
    EXPECT_EQ(hints, c.hints) << r.err;
  }
}

// A file of the password cases, in `dir`, given to `owner`.
std::string passwordFile(const std::filesystem::path& dir, const std::string& name, const std::string& content,
                         mode_t mode, const RunAs& owner) {
  const std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << content;
  if (::chmod(path.c_str(), mode) != 0 || ::lchown(path.c_str(), owner.uid, owner.gid) != 0)
    throw std::runtime_error("cannot prepare " + path);
  return path;
}

std::string permissionsRefused(const std::string& path, const char* mode) {
  return "tornavel: el archivo de contraseña " + path + " tiene permisos " + mode +
         ": otros usuarios pueden leerlo o cambiarlo; déjelo solo para su dueño (chmod 600 " + path + ")\n";
}

// Where the password comes from, in order: the file named on the command
// line (only its owner, the user or root, may read it), the environment, the
// terminal; with none of them, a clear refusal. These hold whoever runs the
// program: the files are made in `dir` and belong to `owner`, the user who
// runs it.
std::vector<PasswordCase> passwordSourceCases(const std::filesystem::path& dir, const RunAs& owner) {
  const auto file = [&](const std::string& name, const std::string& content, mode_t mode) {
    return passwordFile(dir, name, content, mode, owner);
  };
  const std::string good = file("clave", FbServer::password() + "\n", 0600);
  const std::string shared = file("clave-compartida", FbServer::password() + "\n", 0644);
  const std::string group = file("clave-grupo", FbServer::password() + "\n", 0640);
  const std::string empty = file("clave-vacia", "", 0600);
  // One byte more than the room a password is read into, on the first line.
  const std::string tooLong(1025, 'x');
  const std::string longLine = file("clave-larga", tooLong + "\n" + FbServer::password() + "\n", 0600);
  // Exactly the room: taken, and handed to the login, whose attach block
  // holds no value that long.
  const std::string fits(1024, 'x');
  const std::string fitsFile = file("clave-justa", fits + "\n", 0600);
  const std::string refused = "tornavel: The value of the connection parameter \"password\" is too long\n";
  const std::string missing = (dir / "no-existe").string();
  const std::string link = (dir / "enlace").string();
  std::filesystem::create_symlink(good, link);
  // A named pipe nobody writes to: opening it to read would wait for a writer.
  const std::string fifo = (dir / "tuberia").string();
  if (::mkfifo(fifo.c_str(), 0600) != 0 || ::lchown(link.c_str(), owner.uid, owner.gid) != 0 ||
      ::chown(fifo.c_str(), owner.uid, owner.gid) != 0)
    throw std::runtime_error("cannot prepare the link and the pipe in " + dir.string());
  const std::string tooLongRefused = "tornavel: la contraseña es demasiado larga: más de 1024 bytes\n";
  return {
      {"environment", FbServer::password(), std::nullopt, cli::kDone, ""},
      {"owner-only file", std::nullopt, good, cli::kDone, ""},
      {"a link to an owner-only file", std::nullopt, link, cli::kDone, ""},
      // What is written for this run wins over what the environment carries.
      {"file before environment", "equivocada", good, cli::kDone, ""},
      {"world-readable file", std::nullopt, shared, cli::kLogin, permissionsRefused(shared, "0644")},
      {"group-readable file", std::nullopt, group, cli::kLogin, permissionsRefused(group, "0640")},
      {"missing file", std::nullopt, missing, cli::kLogin,
       "tornavel: no se puede leer el archivo de contraseña " + missing + ": no existe\n"},
      // A file that was named and cannot be used is an error, whatever else is set.
      {"missing file, environment set", FbServer::password(), missing, cli::kLogin,
       "tornavel: no se puede leer el archivo de contraseña " + missing + ": no existe\n"},
      {"world-readable file, environment set", FbServer::password(), shared, cli::kLogin,
       permissionsRefused(shared, "0644")},
      {"a named pipe", std::nullopt, fifo, cli::kLogin,
       "tornavel: el archivo de contraseña " + fifo + " no es un archivo normal\n"},
      {"empty file", std::nullopt, empty, cli::kLogin, "tornavel: la contraseña está vacía\n"},
      {"a first line too long", std::nullopt, longLine, cli::kLogin, tooLongRefused},
      {"environment too long", tooLong, std::nullopt, cli::kLogin, tooLongRefused},
      {"1024 bytes in the environment", fits, std::nullopt, cli::kLogin, refused},
      {"1024 bytes on a file's first line", std::nullopt, fitsFile, cli::kLogin, refused},
      {"nothing and no terminal", std::nullopt, std::nullopt, cli::kLogin,
       "tornavel: no hay contraseña: no hay terminal en la que pedirla; dela en la variable ISC_PASSWORD o con "
       "--contrasena-archivo\n"},
  };
}

TEST_F(CliTest, PasswordSources) {
  std::vector<PasswordCase> cases = passwordSourceCases(sondel_.path(), RunAs{::geteuid(), ::getegid()});
  // Owned by someone else; only root can give a file away.
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() == 0 && nobody) {
    const std::string foreign = passwordFile(sondel_.path(), "clave-ajena", FbServer::password() + "\n", 0600,
                                             {nobody->pw_uid, nobody->pw_gid});
    cases.push_back(
        {"a file of another user", FbServer::password(), foreign, cli::kLogin,
         "tornavel: el archivo de contraseña " + foreign + " es del usuario nobody: debe ser suyo o de root\n"});
  } else {
    RecordProperty("skipped", "a file of another user: only root can make one");
  }
  expectPasswordCases(cases);
}

// The same cases, run by an ordinary user, as a cron job of theirs runs, and
// what only such a user meets: root's files, and other users' files that
// the mode lets them open. Run as root, "the user's own" and "root's" are
// one owner, and the owner rule is never asked to tell them apart.
TEST_F(CliTest, PasswordSourcesOfAnOrdinaryUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "not root: PasswordSources already runs the program as an ordinary user";
  if (!linuxProgram()) GTEST_SKIP() << "the Windows program has no owner rule to try";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr) << "no user nobody to run the program as";
  const RunAs user{nobody->pw_uid, nobody->pw_gid};
  const RunAs root{0, 0};
  // Another ordinary user, who need not have a name.
  const RunAs other{user.uid - 1, user.gid};
  const passwd* otherEntry = ::getpwuid(other.uid);
  const std::string otherName = otherEntry ? otherEntry->pw_name : std::to_string(other.uid);

  UserHome home;
  ASSERT_NO_FATAL_FAILURE(makeHome(user, home));
  const std::filesystem::path& sondel = home.sondel;

  std::vector<PasswordCase> cases = passwordSourceCases(sondel, user);
  const auto file = [&](const std::string& name, mode_t mode, const RunAs& owner) {
    return passwordFile(sondel, name, FbServer::password() + "\n", mode, owner);
  };
  // Root's file gets past the owner rule, and then the mode decides.
  const std::string rootShared = file("clave-root-compartida", 0644, root);
  cases.push_back(
      {"root's world-readable file", std::nullopt, rootShared, cli::kLogin, permissionsRefused(rootShared, "0644")});
  // Only root may read it: the system refuses before the rule is asked.
  const std::string rootOnly = file("clave-root", 0600, root);
  cases.push_back(
      {"root's owner-only file", std::nullopt, rootOnly, cli::kLogin,
       "tornavel: no se puede leer el archivo de contraseña " + rootOnly + ": no hay permiso para leerlo\n"});
  // Another user's file the mode lets everyone read: the owner is refused first.
  const std::string foreign = file("clave-ajena", 0644, other);
  cases.push_back({"a file of another user", FbServer::password(), foreign, cli::kLogin,
                   "tornavel: el archivo de contraseña " + foreign + " es del usuario " + otherName +
                       ": debe ser suyo o de root\n"});

  Invocation inv;
  inv.user = user;
  inv.cwd = sondel.string();
  home.enter(inv);
  expectPasswordCases(cases, inv);
}

// Under the C locale, as cron runs a job with no LANG, the file name and the
// login go to the client in ASCII. A character ASCII lacks is refused, with
// the way out, rather than sent as "?" to name another file or password.
TEST_F(CliTest, ALocaleThatCannotHoldACharacterIsRefused) {
  const std::string cannot =
      "que la codificación de caracteres de la configuración regional (ANSI_X3.4-1968) no puede representar; "
      "use una configuración regional UTF-8, por ejemplo LANG=C.UTF-8 (locale -a dice cuáles hay)\n";
  struct Case {
    const char* what;
    std::string company;
    std::string password;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"accented company",
       "COMPA\xD1\xCD"
       "A",
       FbServer::password(),
       "tornavel: la ruta de la base de datos " + FbServer::host() + ":" + db_->directory() +
           "COMPAÑÍA.fdb tiene «Ñ», " + cannot},
      {"accented password", db_->company(), "contraseña", "tornavel: la contraseña tiene un carácter " + cannot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeSettings("EMPRESAS", c.company);
    Invocation inv;
    inv.env["LC_ALL"] = "C";
    inv.env["ISC_PASSWORD"] = c.password;
    const ProgramRun r = tornavel({"pendientes"}, inv);
    EXPECT_EQ(r.status, cli::kLogin);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(CliTest, PasswordTypedAtTheTerminalIsNotEchoed) {
  Invocation inv;
  inv.env["ISC_PASSWORD"] = std::nullopt;
  std::string screen;
  bool typed = false;
  inv.terminal = [&](const std::string& shown, Terminal& terminal) {
    screen += shown;
    if (!typed && contains(screen, "): ")) {
      typed = true;
      terminal.type(FbServer::password() + "\n");
    }
  };
  const ProgramRun r = tornavel({"pendientes"}, inv);
  EXPECT_EQ(r.status, cli::kDone) << r.err;
  EXPECT_EQ(r.out, "Documentos de inventario en la cola: 0\n");
  EXPECT_EQ(screen.rfind("Contraseña de SYSDBA (" + db_->company() + "): ", 0), 0u) << screen;
  EXPECT_FALSE(contains(screen, FbServer::password())) << screen;
  EXPECT_EQ(r.echoAfter, true);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// A signal while the password is being typed: the terminal echoes again
// afterwards, as it did before, and nothing typed was ever shown. A signal
// that ends the program ends it; a stop gives the terminal back until the
// program is continued, and then asks again; an ignored one (nohup) changes
// nothing.
TEST_F(CliTest, SignalsAtThePromptLeaveTheTerminalAsItWas) {
  const std::string half = FbServer::password().substr(0, FbServer::password().size() / 2);
  const std::string rest = FbServer::password().substr(half.size());
  const std::string prompt = "Contraseña de SYSDBA (" + db_->company() + "): ";
  struct Case {
    const char* what;
    std::vector<int> ignored;
    // What the person does at the n-th prompt (from 1), or when the shell
    // says the job stopped (0).
    std::function<void(int, Terminal&)> act;
    int status;
    int signal;
  };
  const std::vector<Case> cases = {
      {"Ctrl+C", {}, [&](int, Terminal& t) { t.type(half + "\x03"); }, -1, SIGINT},
      {"Ctrl+\\", {}, [&](int, Terminal& t) { t.type(half + "\x1c"); }, -1, SIGQUIT},
      {"Ctrl+Z, then fg",
       {},
       [&](int prompts, Terminal& t) {
         if (prompts == 1) t.type(half + "\x1a");
         if (prompts == 0) {
           EXPECT_TRUE(t.echoes()) << "stopped with the echo off";
           t.signal(SIGCONT);
         }
         if (prompts == 2) t.type(FbServer::password() + "\n");
       },
       cli::kDone,
       0},
      {"SIGHUP under nohup",
       {SIGHUP},
       [&](int, Terminal& t) {
         t.type(half);
         t.signal(SIGHUP);
         t.type(rest + "\n");
       },
       cli::kDone,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Invocation inv;
    inv.env["ISC_PASSWORD"] = std::nullopt;
    inv.ignoredSignals = c.ignored;
    std::string screen;
    std::size_t prompts = 0, stops = 0;
    inv.terminal = [&](const std::string& shown, Terminal& t) {
      screen += shown;
      if (occurrences(screen, prompt) > prompts) c.act(static_cast<int>(++prompts), t);
      if (occurrences(screen, kJobStopped) > stops) {
        ++stops;
        c.act(0, t);
      }
    };
    const ProgramRun r = tornavel({"pendientes"}, inv);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.signal, c.signal);
    EXPECT_EQ(r.echoAfter, true);
    EXPECT_FALSE(contains(screen, half)) << screen;
    EXPECT_FALSE(contains(screen, rest)) << screen;
    if (c.status == cli::kDone) {
      EXPECT_EQ(r.out, "Documentos de inventario en la cola: 0\n");
    }
  }
}

std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The journal's lines, each whole: a piece after the last line break would
// be half a line.
std::vector<std::string> journalLines(const std::filesystem::path& file) {
  const std::string text = fileText(file);
  if (!text.empty() && text.back() != '\n') throw std::runtime_error("a half-line ends " + file.string());
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> tabFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
    fields.push_back(line.substr(from, tab - from));
  fields.push_back(line.substr(from));
  return fields;
}

// Each run with --registro leaves one line, whatever became of it, after the
// lines of the runs before it; a command line refused before its --registro
// was read, and help, leave none. Neither the password nor the wrong one
// tried ever reaches the file.
TEST_F(CliTest, RegistroLeavesOneLinePerRunSayingHowItEnded) {
  TempDir logs;
  const std::filesystem::path journal = logs.path() / "registro.log";
  const std::string clave =
      passwordFile(sondel_.path(), "clave", FbServer::password() + "\n", 0600, RunAs{::geteuid(), ::getegid()});
  TempDir elsewhere;
  const std::string hasta32 = "fecha no válida en --hasta: \"2026-12-32\" (se espera AAAA-MM-DD)";
  struct Case {
    const char* what;
    std::vector<std::string> args;  // --registro is added at their end
    std::optional<std::string> password;
    std::function<void()> arrange, undo;
    int status;
    std::string tail;  // the fields after the user's, or "" when the run leaves no line
  };
  const auto none = [] {};
  const std::vector<Case> cases = {
      {"committed", kDecember, FbServer::password(), none, none, cli::kDone,
       "orden=enviar --desde 2026-12-01 --hasta 2026-12-10\tdocumentos=4\tresultado=confirmado\testado=0"},
      {"simulated",
       {"no-enviar", "--simular"},
       FbServer::password(),
       none,
       none,
       cli::kDone,
       "orden=no-enviar --simular\tdocumentos=4\tresultado=simulado\testado=0"},
      {"counted, the password from a file",
       {"pendientes", "--contrasena-archivo", clave},
       std::nullopt,
       none,
       none,
       cli::kDone,
       "orden=pendientes --contrasena-archivo " + clave + "\tdocumentos=4\tresultado=contado\testado=0"},
      {"wrong password",
       {"no-enviar"},
       "equivocada",
       none,
       none,
       cli::kLogin,
       "orden=no-enviar\tdocumentos=-\tresultado=rechazado (conexión): El nombre de usuario o la contraseña no son "
       "válidos\testado=4"},
      // The queue refuses the documents it already holds.
      {"rolled back", plus(kDecember, {"--almacen", "1"}), FbServer::password(),
       [&] { db_->exec({"CREATE UNIQUE INDEX exp_sync_unico ON exp_sync_id (tabla_id, id)"}); },
       [&] { db_->exec({"DROP INDEX exp_sync_unico"}); }, cli::kFailed,
       "orden=enviar --desde 2026-12-01 --hasta 2026-12-10 --almacen 1\tdocumentos=-\tresultado=deshecho: "},
      {"no settings in the folder",
       {"pendientes", "--carpeta", elsewhere.path().string()},
       FbServer::password(),
       none,
       none,
       cli::kSettings,
       "orden=pendientes --carpeta " + elsewhere.path().string() +
           "\tdocumentos=-\tresultado=rechazado (configuración): Este programa debe estar en la misma carpeta que "
           "Sondel\testado=3"},
      {"refused after --registro was read",
       {"enviar", "--desde", "2026-12-01", "--hasta", "2026-12-32"},
       FbServer::password(),
       none,
       none,
       cli::kUsage,
       "orden=enviar --desde 2026-12-01 --hasta 2026-12-32\tdocumentos=-\tresultado=rechazado (uso): " + hasta32 +
           "\testado=2"},
      {"refused before --registro was read",
       {"no-enviar", "--pass", "secreto"},
       FbServer::password(),
       none,
       none,
       cli::kUsage,
       ""},
      {"help", {"pendientes", "--help"}, FbServer::password(), none, none, cli::kDone, ""},
  };
  std::size_t lines = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A file's mode says nothing to the Windows program, which reads its access list.
    if (!c.password && !linuxProgram()) continue;
    c.arrange();
    Invocation inv;
    inv.env["ISC_PASSWORD"] = c.password;
    const ProgramRun r = tornavel(plus(c.args, {"--registro", journal.string()}), inv);
    c.undo();
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::vector<std::string> all = journalLines(journal);
    if (c.tail.empty()) {
      EXPECT_EQ(all.size(), lines);
      continue;
    }
    ASSERT_EQ(all.size(), ++lines);
    const std::vector<std::string> fields = tabFields(all.back());
    ASSERT_EQ(fields.size(), 7u) << all.back();
    EXPECT_TRUE(std::regex_match(fields[0], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)"))) << fields[0];
    if (linuxProgram()) {
      char host[256] = {};
      ::gethostname(host, sizeof host - 1);
      EXPECT_EQ(fields[1], std::string("equipo=") + host);
      EXPECT_EQ(fields[2], std::string("usuario=") + ::getpwuid(::geteuid())->pw_name);
    }
    std::string tail;
    for (std::size_t i = 3; i < fields.size(); ++i) tail += (i > 3 ? "\t" : "") + fields[i];
    if (c.status == cli::kFailed) {
      // Why, in the words the run said it: the first line of its error.
      const std::string said = r.err.substr(0, r.err.find('\n')).substr(std::string("tornavel: ").size());
      EXPECT_EQ(said.rfind("Invalid insert or update value(s)", 0), 0u) << r.err;
      EXPECT_EQ(tail, c.tail + said + "\testado=5");
    } else {
      EXPECT_EQ(tail, c.tail);
    }
  }
  const std::string text = fileText(journal);
  for (const std::string& secret : {FbServer::password(), std::string("equivocada"), std::string("secreto")})
    EXPECT_FALSE(contains(text, secret)) << text;
}

// Lists that cannot be read (an id beyond 32 bits) stop "enviar" as a
// failed operation, rolled back, not as a command line typed wrong.
TEST_F(CliTest, ListsThatCannotBeReadEndEnviarAsAFailedOperation) {
  TempDir logs;
  const std::filesystem::path journal = logs.path() / "registro.log";
  db_->exec({"DROP TABLE almacenes",
             "CREATE TABLE almacenes (almacen_id BIGINT, nombre VARCHAR(50), es_predet CHAR(1))",
             "INSERT INTO almacenes VALUES (9999999999, 'Lejano', 'S')"});
  const ProgramRun r = tornavel(plus(kDecember, {"--almacen", "1", "--registro", journal.string()}));
  EXPECT_EQ(r.status, cli::kFailed) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(contains(r.err, "out of the range of an integer")) << r.err;
  EXPECT_FALSE(contains(r.err, "--help")) << r.err;
  const std::vector<std::string> lines = journalLines(journal);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(contains(lines[0], "\tresultado=deshecho: ")) << lines[0];
  EXPECT_TRUE(contains(lines[0], "\testado=5")) << lines[0];
  EXPECT_EQ(queue(), std::vector<std::string>{"1013|7|U"});
}

// A journal that cannot be opened stops the run before anything is read or
// asked for: nothing is done, and the status says why.
TEST_F(CliTest, ARegistroThatCannotBeOpenedStopsTheRun) {
  enqueue({102});
  const std::vector<std::string> before = queue();
  const std::string folder = sondel_.path().string();
  const std::string missing = (sondel_.path() / "no-existe" / "registro.log").string();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {folder, "tornavel: no se puede escribir el registro " + folder + ": es una carpeta\n"},
      {missing, "tornavel: no se puede escribir el registro " + missing + ": no existe la carpeta en la que iría\n"},
  };
  for (const auto& [path, err] : cases) {
    SCOPED_TRACE(path);
    // No password anywhere: a run that went on would say so first.
    Invocation inv;
    inv.env["ISC_PASSWORD"] = std::nullopt;
    for (const std::vector<std::string>& args : {kDecember, std::vector<std::string>{"no-enviar"}}) {
      const ProgramRun r = tornavel(plus(args, {"--registro", path}), inv);
      EXPECT_EQ(r.status, cli::kJournal);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, err);
      EXPECT_EQ(queue(), before);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  // A command line refused after naming such a journal: both are said, and
  // the journal's status wins, as nothing could be kept of the run.
  const ProgramRun r = tornavel({"enviar", "--registro", folder, "--desde", "2026-12-01", "--hasta", "2026-12-32"});
  EXPECT_EQ(r.status, cli::kJournal);
  EXPECT_EQ(r.err, "tornavel: no se puede escribir el registro " + folder +
                       ": es una carpeta\ntornavel: fecha no válida en --hasta: \"2026-12-32\" (se espera "
                       "AAAA-MM-DD)\nPruebe «tornavel --help» para más información.\n");
}

// The line is written once the work is done: when it cannot be (a full
// disk), the run says so and keeps the status of what it did, which stands.
TEST_F(CliTest, ARegistroThatCannotBeWrittenAtTheEndKeepsTheRunsStatus) {
  if (!linuxProgram() || !std::filesystem::exists("/dev/full")) GTEST_SKIP() << "/dev/full is Linux's";
  const ProgramRun r = tornavel(plus(kDecember, {"--registro", "/dev/full"}));
  EXPECT_EQ(r.status, cli::kDone);
  EXPECT_EQ(r.out, "Se enviarán 4 documentos\n");
  EXPECT_EQ(r.err, "tornavel: no se pudo escribir en el registro /dev/full: no queda espacio en el disco\n");
  EXPECT_EQ(queue(), (std::vector<std::string>{"1012|101|U", "1012|102|U", "1012|103|U", "1012|104|U", "1013|7|U"}));
}

// Every path given is read from the folder the run was started in, as in
// every tool; --carpeta moves only where Sondel's settings are read.
TEST_F(CliTest, RelativePathsAreTheStartFoldersWhateverCarpetaSays) {
  TempDir home;
  std::filesystem::create_directory(home.path() / "sub");
  Invocation inv;
  inv.cwd = home.path().string();
  std::vector<std::string> args = {"pendientes", "--carpeta", sondel_.path().string(), "--registro", "sub/run.log"};
  // A file's mode says nothing to the Windows program, which reads its access list.
  if (linuxProgram()) {
    passwordFile(home.path(), "sub/clave", FbServer::password() + "\n", 0600, RunAs{::geteuid(), ::getegid()});
    inv.env["ISC_PASSWORD"] = std::nullopt;
    args.insert(args.end(), {"--contrasena-archivo", "sub/clave"});
  }
  const ProgramRun r = tornavel(args, inv);
  EXPECT_EQ(r.status, cli::kDone) << r.err;
  EXPECT_EQ(r.out, "Documentos de inventario en la cola: 0\n");
  EXPECT_EQ(journalLines(home.path() / "sub" / "run.log").size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(sondel_.path() / "sub"));
}

// The count line cannot be written (a full disk behind standard output):
// the change stands, committed, and the journal says so; the status says
// that the result was lost, and stderr why.
TEST_F(CliTest, AResultThatCannotBeWrittenIsSaidAndTheChangeStands) {
  if (!linuxProgram() || !std::filesystem::exists("/dev/full")) GTEST_SKIP() << "/dev/full is Linux's";
  // Each run as a scheduler or a shell starts it: "$0" is the program.
  struct Case {
    const char* what;
    const char* shell;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"a full disk", "exec \"$0\" \"$@\" >/dev/full", "no queda espacio en el disco"},
      // The reader has ended before the program starts: `| true` or a closed
      // log pipe, with no race about who comes first.
      {"a pipe whose reader has gone", "exec 3> >(exit 0); wait $!; exec \"$0\" \"$@\" >&3",
       "nadie la lee ya (la tubería se cerró)"},
      // The journal opened next must not become standard output.
      {"standard output closed", "exec \"$0\" \"$@\" >&-", "no está abierta"},
  };
  TempDir logs;
  const std::string tornavel = program_;
  program_ = "/bin/bash";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db_->run("DELETE FROM exp_sync_id WHERE tabla_id = 1012");
    const std::string journal = (logs.path() / (std::string(c.what) + ".log")).string();
    const ProgramRun r = this->tornavel(plus({"-c", c.shell, tornavel}, plus(kDecember, {"--registro", journal})));
    EXPECT_EQ(r.status, cli::kOutput) << r.err;
    EXPECT_EQ(r.err, "tornavel: no se pudo escribir en la salida estándar: " + c.err + "\n");
    EXPECT_EQ(queue(), (std::vector<std::string>{"1012|101|U", "1012|102|U", "1012|103|U", "1012|104|U", "1013|7|U"}));
    const std::vector<std::string> lines = journalLines(journal);
    ASSERT_EQ(lines.size(), 1u) << fileText(journal);
    EXPECT_TRUE(contains(lines[0] + "\n", "\tdocumentos=4\tresultado=confirmado\testado=7\n")) << lines[0];
  }
}

// With standard error closed, a refused run's lines go nowhere, and the
// journal opened in its place holds its own line alone.
TEST_F(CliTest, AClosedStandardErrorLeavesTheJournalItsOwn) {
  if (!linuxProgram()) GTEST_SKIP() << "descriptors are a POSIX shell's";
  TempDir logs;
  const std::string journal = (logs.path() / "registro.log").string();
  const std::string tornavel = program_;
  program_ = "/bin/sh";
  const ProgramRun r = this->tornavel(
      {"-c", "exec \"$0\" \"$@\" 2>&-", tornavel, "enviar", "--desde", "2026-12-32", "--registro", journal});
  EXPECT_EQ(r.status, cli::kUsage);
  EXPECT_EQ(r.out, "");
  const std::vector<std::string> lines = journalLines(journal);
  ASSERT_EQ(lines.size(), 1u) << fileText(journal);
  EXPECT_TRUE(contains(lines[0], "\tresultado=rechazado (uso): fecha no válida en --desde")) << lines[0];
}

// SIGTERM in the middle of a long "enviar" (a trigger that takes its time
// over each row): the statement is cancelled, the run rolls back and ends at
// once with the status of a failed operation, nothing queued. The run was
// started under nohup as a background job: SIGHUP and SIGINT stay ignored
// while it works.
TEST_F(CliTest, SigtermInTheMiddleOfALongEnviarRollsBack) {
  if (!linuxProgram()) GTEST_SKIP() << "a signal is Linux's; Windows has its console's control events";
  db_->run(
      "CREATE TRIGGER exp_sync_id_lento FOR exp_sync_id BEFORE INSERT AS "
      "DECLARE i INTEGER = 0; BEGIN WHILE (i < 100000000) DO i = i + 1; END");
  const std::string running =
      "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
      "AND MON$SQL_TEXT CONTAINING 'insert into exp_sync_id'";
  std::thread watcher;
  Invocation inv;
  inv.ignoredSignals = {SIGHUP, SIGINT};
  pid_t pid = 0;
  unsigned long long ignored = 0;
  inv.running = [&](pid_t p) { pid = p; };
  inv.started = [&](const std::function<void(int)>& signal) {
    watcher = std::thread([this, running, signal, &pid, &ignored] {
      // Until the statement runs on the server; the run's own limit stops a
      // test whose statement never shows.
      for (int i = 0; i < 600 && db_->scalar(running) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ignored = ignoredSignals(pid);
      signal(SIGTERM);
    });
  };
  const ProgramRun out = tornavel(kDecember, inv);
  watcher.join();
  const unsigned long long bit = 1;
  EXPECT_EQ(ignored & (bit << (SIGHUP - 1) | bit << (SIGINT - 1) | bit << (SIGTERM - 1)),
            bit << (SIGHUP - 1) | bit << (SIGINT - 1));
  EXPECT_FALSE(out.timedOut) << out.err;
  EXPECT_EQ(out.signal, 0) << out.err;
  EXPECT_EQ(out.status, cli::kFailed) << out.err;
  EXPECT_TRUE(contains(out.err, "tornavel: Unsuccessful execution caused by system error")) << out.err;
  EXPECT_TRUE(contains(out.err, "Operation was cancelled.")) << out.err;
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(queue(), (std::vector<std::string>{"1013|7|U"}));
}

// The program goes through the real client library with one call changed
// (support/failingcall.h): `variable` names the call.
class ChangedCallTest : public CliTest {
 protected:
  ProgramRun tornavelWith(const char* variable, const char* call, std::vector<std::string> args) {
    args.insert(args.end(), {"--registro", journal_});
    Invocation inv;
    inv.env = client_;
    inv.env.emplace(variable, call);
    return tornavel(std::move(args), inv);
  }
  std::string journalLine() const {
    const std::vector<std::string> lines = journalLines(journal_);
    return lines.size() == 1 ? lines[0] + "\n" : "lines: " + std::to_string(lines.size());
  }

  TempDir folder_, logs_;
  const std::map<std::string, std::optional<std::string>> client_ = failingClientEnvironment(folder_.path());
  std::string journal_ = (logs_.path() / "registro.log").string();
};

// The login went through and the operation's first call is about to be
// made when the request comes: the run ends as an operation asked to end
// does, rolled back, not as a refused login.
TEST_F(ChangedCallTest, ARequestToEndRightAfterTheLoginEndsWithTheOperationsStatus) {
  if (!linuxProgram()) GTEST_SKIP() << "the client library is swapped the Linux way";
  enqueue({101});
  // The lists' case is asked at their first fetch as well: the cancel may
  // come too late for a reading that has its rows already.
  struct Case {
    std::vector<std::string> args;
    const char* call;
  };
  const std::vector<Case> cases = {
      {kDecember, "isc_start_multiple"}, {{"no-enviar"}, "isc_start_multiple"}, {{"pendientes"}, "isc_start_multiple"},
      {{"conceptos"}, "isc_dsql_fetch"}, {{"almacenes"}, "isc_dsql_fetch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::filesystem::remove(journal_);
    const ProgramRun out = tornavelWith("TORNAVEL_TEST_END_AT", c.call, c.args);
    EXPECT_FALSE(out.timedOut) << out.err;
    EXPECT_EQ(out.signal, 0) << out.err;
    EXPECT_EQ(out.status, cli::kFailed) << out.err;
    EXPECT_EQ(out.out, "");
    const std::string line = journalLine();
    EXPECT_TRUE(contains(line, "\tdocumentos=-\tresultado=deshecho")) << line;
    EXPECT_TRUE(contains(line, "\testado=5\n")) << line;
    EXPECT_EQ(queue(), (std::vector<std::string>{"1012|101|U", "1013|7|U"}));
  }
}

// Something no stage of the run knows, thrown from inside the statement:
// the run ends with 1 and says so, in the journal too, and what the
// statement did is not kept.
TEST_F(ChangedCallTest, AnUnexpectedExceptionEndsWithOne) {
  if (!linuxProgram()) GTEST_SKIP() << "the client library is swapped the Linux way";
  const ProgramRun out = tornavelWith("TORNAVEL_TEST_THROW_AT", "isc_dsql_execute", kDecember);
  EXPECT_FALSE(out.timedOut) << out.err;
  EXPECT_EQ(out.signal, 0) << out.err;
  EXPECT_EQ(out.status, cli::kUnexpected) << out.err;
  EXPECT_EQ(out.err, "tornavel: error inesperado\n");
  EXPECT_EQ(out.out, "");
  const std::string line = journalLine();
  EXPECT_TRUE(contains(line, "\tdocumentos=-\tresultado=error: error inesperado\testado=1\n")) << line;
  EXPECT_EQ(queue(), (std::vector<std::string>{"1013|7|U"}));
}

// A login to a server that takes the connection and never answers would
// wait for the client's connect timeout, minutes. A request to end ends the
// run at once, with the login's status and its line: nothing was open.
TEST_F(CliTest, ASignalDuringALoginThatGetsNoAnswerEndsTheRunAtOnce) {
  if (!linuxProgram()) GTEST_SKIP() << "a signal is Linux's; Windows has its console's control events";
  const std::string said = "se pidió terminar el programa mientras se conectaba; no se cambió nada";
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    SilentServer silent;
    writeCatalogue("EMPRESAS", silent.host(), db_->directory());
    TempDir logs;
    const std::string journal = (logs.path() / "registro.log").string();
    bool reached = false;
    std::thread watcher;
    Invocation inv;
    inv.started = [&](const std::function<void(int)>& signal) {
      watcher = std::thread([&silent, &reached, signal, sig] {
        reached = silent.awaitClient();
        signal(sig);
      });
    };
    const ProgramRun out = tornavel({"pendientes", "--registro", journal}, inv);
    watcher.join();
    EXPECT_TRUE(reached) << "the program never connected";
    EXPECT_FALSE(out.timedOut) << out.err;
    EXPECT_EQ(out.signal, 0) << out.err;
    EXPECT_EQ(out.status, cli::kLogin) << out.err;
    EXPECT_EQ(out.err, "tornavel: " + said + "\n");
    std::ifstream in(journal);
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(contains(line, "\tdocumentos=-\tresultado=rechazado (conexión): " + said + "\testado=4\n")) << line;
  }
}

// A server that stops answering in the middle of the work (a hung host, a
// frozen machine, a dropped line) takes neither the cancel nor the rollback
// and detach after it. A request to end still ends the run while the server
// stays stopped, and its status and journal line say no more than is known.
class StoppedServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* other = std::getenv("TORNAVEL_PROGRAM_UNDER_TEST"); other && *other)
      GTEST_SKIP() << "a signal is Linux's; Windows has its console's control events";
    createCompanySchema(db_);
    db_.exec({
        "INSERT INTO almacenes VALUES (1, 'Centro', 'S')",
        "INSERT INTO conceptos_in VALUES (10, 'E', 'Compra')",
        "INSERT INTO doctos_in VALUES (101, '2026-12-01', 10, 1)",
        "INSERT INTO doctos_in VALUES (104, '2026-12-10', 10, 1)",
    });
    writeClientIni(sondel_, "EMPRESAS", db_.company());
    writeCatalogue(prefix_, catalogueEntry("_EMPRESAS_", FbServer::host(), db_.directory()));
  }

  // Runs `args` with a journal; once `reached` (a query on the server)
  // counts a row, stops the server and asks the run to end. The run must
  // have ended before the server goes on.
  ProgramRun stopServerAndEnd(std::vector<std::string> args, const std::string& reached) {
    args.insert(args.end(), {"--registro", journal_});
    Invocation inv;
    inv.args = std::move(args);
    inv.cwd = sondel_.path().string();
    inv.env.emplace("WINEPREFIX", prefix_.path().string());
    inv.env.emplace("ISC_PASSWORD", FbServer::password());
    std::thread watcher;
    inv.started = [&](const std::function<void(int)>& signal) {
      watcher = std::thread([&, signal] {
        for (int i = 0; i < 600 && db_.scalar(reached) == 0; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server_.pause();
        signal(SIGTERM);
      });
    };
    const ProgramRun out = runProgram(TORNAVEL_PROGRAM, inv);
    watcher.join();
    server_.resume();
    return out;
  }

  std::string journalLine() const {
    std::ifstream in(journal_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  OwnServer server_;  // before the database, which is dropped on it
  TestDatabase db_{"detenido"};
  TempDir sondel_, prefix_, logs_;
  std::string journal_ = (logs_.path() / "registro.log").string();
};

// Stopped while its statement runs (a trigger that takes its time over each
// row): the commit was never sent, so nothing of the run can be committed.
TEST_F(StoppedServerTest, InTheMiddleOfTheStatementTheRunEndsRolledBack) {
  db_.exec({
      "CREATE TRIGGER lento_al_poner FOR exp_sync_id BEFORE INSERT AS "
      "DECLARE i INTEGER = 0; BEGIN WHILE (i < 100000000) DO i = i + 1; END",
      "CREATE TRIGGER lento_al_sacar FOR exp_sync_id BEFORE DELETE AS "
      "DECLARE i INTEGER = 0; BEGIN WHILE (i < 100000000) DO i = i + 1; END",
  });
  const auto running = [](const char* statement) {
    return std::string(
               "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
               "AND MON$SQL_TEXT CONTAINING '") +
           statement + "'";
  };
  struct Case {
    std::vector<std::string> args;
    std::string statement;
    std::vector<std::string> queue;  // as it stands before and after
  };
  const std::vector<Case> cases = {
      {{"enviar", "--desde", "2026-12-01", "--hasta", "2026-12-10"}, "insert into exp_sync_id", {}},
      {{"no-enviar"}, "delete from exp_sync_id", {"1012|101|U"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::filesystem::remove(journal_);
    if (!c.queue.empty()) db_.run("INSERT INTO exp_sync_id VALUES (1012, 101, 'U')");
    const ProgramRun out = stopServerAndEnd(c.args, running(c.statement.c_str()));
    EXPECT_FALSE(out.timedOut) << out.err;
    EXPECT_EQ(out.signal, 0) << out.err;
    EXPECT_EQ(out.status, cli::kFailed) << out.err;
    EXPECT_TRUE(contains(out.err, "el servidor no respondió; no se confirmó nada")) << out.err;
    const std::string line = journalLine();
    EXPECT_TRUE(contains(line,
                         "\tdocumentos=-\tresultado=deshecho: se pidió terminar el programa y el servidor no "
                         "respondió; no se confirmó nada"))
        << line;
    EXPECT_TRUE(contains(line, "\testado=5\n")) << line;
    EXPECT_EQ(exportQueue(db_), c.queue);
    db_.run("DELETE FROM exp_sync_id");
  }
}

// Stopped while it commits (a commit trigger that takes its time): whether
// the change stands nobody knows yet, and the run says so.
TEST_F(StoppedServerTest, WhileItCommitsTheRunSaysNobodyKnowsYet) {
  db_.exec({
      "CREATE TABLE confirmando (n INTEGER)",
      "CREATE TRIGGER confirmar_despacio ON TRANSACTION COMMIT AS DECLARE i INTEGER = 0; BEGIN "
      "IF (EXISTS (SELECT 1 FROM exp_sync_id WHERE tabla_id = 1012 AND id = 104)) THEN BEGIN "
      "IN AUTONOMOUS TRANSACTION DO INSERT INTO confirmando VALUES (1); "
      "WHILE (i < 100000000) DO i = i + 1; END END",
  });
  const ProgramRun out = stopServerAndEnd({"enviar", "--desde", "2026-12-01", "--hasta", "2026-12-10"},
                                          "SELECT COUNT(*) FROM confirmando");
  EXPECT_FALSE(out.timedOut) << out.err;
  EXPECT_EQ(out.signal, 0) << out.err;
  EXPECT_EQ(out.status, cli::kUncertain) << out.err;
  EXPECT_TRUE(contains(out.err, "no se sabe si el cambio quedó confirmado")) << out.err;
  const std::string line = journalLine();
  EXPECT_TRUE(contains(line,
                       "\tresultado=incierto: se pidió terminar el programa y el servidor no respondió a la "
                       "confirmación"))
      << line;
  EXPECT_TRUE(contains(line, "\testado=8\n")) << line;
}

}  // namespace
}  // namespace tornavel::test
