// The real program asked to end from outside while the operator works: a
// desktop session that ends, systemctl, a package upgrade or timeout send
// SIGTERM; Ctrl+C in the terminal it was started from, SIGINT; a closed
// terminal, SIGHUP. It must end as if its window had been closed: what is
// open rolled back, the connection detached, exit status 0, no crash.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/fbtest.h"
#include "support/process.h"
#include "support/silentserver.h"
#include "support/sondel.h"
#include "support/tempdir.h"

namespace tornavel::test {
namespace {

const std::vector<std::string> kRows = {"INSERT INTO almacenes VALUES (1, 'Centro', 'S')",
                                        "INSERT INTO conceptos_in VALUES (10, 'E', 'Compra')",
                                        "INSERT INTO doctos_in VALUES (101, CURRENT_DATE, 10, 1)",
                                        "INSERT INTO doctos_in VALUES (102, CURRENT_DATE, 10, 1)"};

// A company with a default warehouse, a concept and two documents of today.
void fillCompany(const TestDatabase& db) {
  createCompanySchema(db);
  db.exec(kRows);
}

// The program in a Sondel folder of its own, worked by the "operador" style
// (tests/app/answeringstyle.cpp).
class Operator {
 public:
  Operator(const std::string& server, const std::string& dir, const std::string& company) {
    writeClientIni(cwd_, "EMPRESAS", company);
    writeCatalogue(prefix_, catalogueEntry("EMPRESAS", server, dir));
    inv_.cwd = cwd_.path().string();
    inv_.env = {{"WINEPREFIX", prefix_.path().string()},
                {"QT_QPA_PLATFORM", "offscreen"},
                {"QT_PLUGIN_PATH", TORNAVEL_TEST_PLUGINS},
                {"QT_STYLE_OVERRIDE", "operador"},
                {"TORNAVEL_OPERADOR_CONTRASENA", FbServer::password()}};
  }

  // Sends `sig` once, the first time the program has said `when`.
  ProgramRun signalWhen(const std::string& when, int sig) {
    bool sent = false;
    inv_.watchErr = [&](const std::string& err, const std::function<void(int)>& signal) {
      if (!sent && err.find(when) != std::string::npos) {
        sent = true;
        signal(sig);
      }
    };
    const ProgramRun out = runProgram(TORNAVEL_PROGRAM, inv_);
    EXPECT_TRUE(sent) << "never said " << when << ":\n" << out.err;
    return out;
  }

  // Microsip's catalogue as a broken file: the start-up warns, then fails.
  void breakCatalogue() { prefix_.write("drive_c/ProgramData/Microsip/ProgramData.xml", "<ProgramData>"); }

  Invocation inv_;

 private:
  TempDir cwd_;
  TempDir prefix_;
};

// Ended by itself, promptly (the suite's runner kills a child that says
// nothing for a minute), with status 0.
void expectCleanEnd(const ProgramRun& out) {
  EXPECT_FALSE(out.timedOut) << out.err;
  EXPECT_EQ(out.signal, 0) << strsignal(out.signal) << "\n" << out.err;
  EXPECT_EQ(out.status, 0) << out.err;
}

TEST(Ending, ConnectedToACompanyOnTheServer) {
  TestDatabase db("ending_server");
  fillCompany(db);
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    Operator op(FbServer::host(), db.directory(), db.company());
    const ProgramRun out = op.signalWhen("[conectado]", sig);
    expectCleanEnd(out);
    // The window's attachment is gone with it.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS "
                        "WHERE MON$SYSTEM_FLAG = 0 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"),
              0);
  }
}

TEST(Ending, WhileTheCountIsUpNothingIsQueued) {
  TestDatabase db("ending_count");
  fillCompany(db);
  Operator op(FbServer::host(), db.directory(), db.company());
  op.inv_.env["TORNAVEL_OPERADOR_PULSA"] = "bEnviar";
  op.inv_.env["TORNAVEL_OPERADOR_DEJA"] = "Aviso";
  const ProgramRun out = op.signalWhen("[caja arriba] Aviso | Se enviarán 2 documentos", SIGTERM);
  expectCleanEnd(out);
  // The operator never closed the count box: the change was not accepted.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM exp_sync_id"), 0);
  EXPECT_EQ(out.err.find("[caja] Error"), std::string::npos) << out.err;
  EXPECT_EQ(out.err.find("[caja] Tornavel"), std::string::npos) << out.err;
}

// The signal wakes the idle event loop from its wait, which leaves errno at
// EINTR for the detach that follows: the embedded engine once spun on it
// forever.
TEST(Ending, ConnectedToALocalCompanyOnTheEmbeddedEngine) {
  TempDir data;
  const std::string file = (data.path() / "LOCAL.fdb").string();
  createLocalDatabase(file);
  {
    Session s(file);
    for (const std::string& sql : companySchema()) s.run(sql);
    s.tr.Commit();
  }
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    Operator op("", data.path().string() + "/", "LOCAL");
    const ProgramRun out = op.signalWhen("[en espera]", sig);
    expectCleanEnd(out);
    // The file is free for the next program at once.
    EXPECT_NO_THROW(Session next(file));
  }
}

// "Conectar" against a server that takes the connection and never answers:
// the window does not respond while it logs in, and the client would wait
// minutes. A request to end still ends it at once; nothing was open.
TEST(Ending, WhileLoggingInToAServerThatNeverAnswers) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    SilentServer silent;
    Operator op(silent.host(), "/datos/", "EMPRESA");
    bool reached = false;
    std::thread watcher;
    op.inv_.started = [&](const std::function<void(int)>& signal) {
      watcher = std::thread([&silent, &reached, signal, sig] {
        reached = silent.awaitClient();
        signal(sig);
      });
    };
    const ProgramRun out = runProgram(TORNAVEL_PROGRAM, op.inv_);
    watcher.join();
    EXPECT_TRUE(reached) << "the window never connected:\n" << out.err;
    expectCleanEnd(out);
    EXPECT_EQ(out.err.find("[caja] Error"), std::string::npos) << out.err;
    EXPECT_EQ(out.err.find("[conectado]"), std::string::npos) << out.err;
  }
}

// A request to end while the start-up's first box is up (the catalogue's
// warning, which its error would follow): no further box, status 0.
TEST(Ending, WhileTheFirstStartUpBoxIsUp) {
  Operator op("", "/datos/", "EMPRESA");
  op.breakCatalogue();
  op.inv_.env["TORNAVEL_OPERADOR_DEJA"] = "Aviso del programa";
  const ProgramRun out = op.signalWhen("[caja arriba] Aviso del programa", SIGTERM);
  expectCleanEnd(out);
  EXPECT_EQ(out.err.find("Error"), std::string::npos) << out.err;
}

// Started under nohup as a background job, SIGHUP and SIGINT ignored: the
// connected window keeps them ignored, and SIGTERM still ends it.
TEST(Ending, SignalsIgnoredAtTheStartStayIgnoredWhileConnected) {
  TestDatabase db("ending_nohup");
  fillCompany(db);
  Operator op(FbServer::host(), db.directory(), db.company());
  op.inv_.ignoredSignals = {SIGHUP, SIGINT};
  pid_t pid = 0;
  op.inv_.running = [&](pid_t p) { pid = p; };
  std::optional<unsigned long long> ignored;
  op.inv_.watchErr = [&](const std::string& err, const std::function<void(int)>& signal) {
    if (!ignored && err.find("[en espera]") != std::string::npos) {
      ignored = ignoredSignals(pid);
      signal(SIGTERM);
    }
  };
  const ProgramRun out = runProgram(TORNAVEL_PROGRAM, op.inv_);
  expectCleanEnd(out);
  ASSERT_TRUE(ignored) << out.err;
  const unsigned long long bit = 1;
  EXPECT_EQ(*ignored & (bit << (SIGHUP - 1) | bit << (SIGINT - 1) | bit << (SIGTERM - 1)),
            bit << (SIGHUP - 1) | bit << (SIGINT - 1));
}

// The server goes away while the count box is up; the operator closes the
// box, reads the error, and closes the window.
TEST(Ending, ServerGoneWhileTheCountIsUpThenTheWindowClosed) {
  OwnServer server;
  TestDatabase db("ending_gone");
  fillCompany(db);
  Operator op(FbServer::host(), db.directory(), db.company());
  op.inv_.env["TORNAVEL_OPERADOR_PULSA"] = "bEnviar";
  op.inv_.env["TORNAVEL_OPERADOR_DEJA"] = "Aviso";
  bool killed = false;
  op.inv_.watchErr = [&](const std::string& err, const std::function<void(int)>& signal) {
    if (!killed && err.find("[caja arriba] Aviso") != std::string::npos) {
      killed = true;
      server.kill();
      signal(SIGUSR1);  // the operator closes the box
    }
  };
  const ProgramRun out = runProgram(TORNAVEL_PROGRAM, op.inv_);
  ASSERT_TRUE(killed) << out.err;
  expectCleanEnd(out);
  EXPECT_NE(out.err.find("[caja] Error | fMainInv.TranUPD:"), std::string::npos) << out.err;
  EXPECT_NE(out.err.find("[cierra la ventana]"), std::string::npos) << out.err;
  server.restart();
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM exp_sync_id"), 0);
}

// The server stops answering (a hung host, a frozen machine) while "Enviar"
// runs: neither the cancel nor the rollback gets an answer. A request to end
// still ends the window while the server stays stopped, with status 0;
// nothing is queued once the server goes on.
TEST(Ending, WhileAStoppedServerHoldsThePress) {
  OwnServer server;
  TestDatabase db("ending_stopped");
  fillCompany(db);
  db.run(
      "CREATE TRIGGER lento FOR exp_sync_id BEFORE INSERT AS "
      "DECLARE i INTEGER = 0; BEGIN WHILE (i < 100000000) DO i = i + 1; END");
  Operator op(FbServer::host(), db.directory(), db.company());
  op.inv_.env["TORNAVEL_OPERADOR_PULSA"] = "bEnviar";
  std::thread watcher;
  op.inv_.watchErr = [&](const std::string& err, const std::function<void(int)>& signal) {
    if (watcher.joinable() || err.find("[conectado]") == std::string::npos) return;
    watcher = std::thread([&db, &server, signal] {
      const std::string running =
          "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
          "AND MON$SQL_TEXT CONTAINING 'insert into exp_sync_id'";
      for (int i = 0; i < 600 && db.scalar(running) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      server.pause();
      signal(SIGTERM);
    });
  };
  const ProgramRun out = runProgram(TORNAVEL_PROGRAM, op.inv_);
  ASSERT_TRUE(watcher.joinable()) << out.err;
  watcher.join();
  server.resume();
  expectCleanEnd(out);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM exp_sync_id"), 0);
}

}  // namespace
}  // namespace tornavel::test
