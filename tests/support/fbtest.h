#pragma once
// Databases on the private Firebird server that scripts/test starts. Each
// test makes its own database and drops it when done.

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "support/tempdir.h"

namespace tornavel::test {

struct FbServer {
  // "127.0.0.1/<port>" as the client takes it.
  static std::string host();
  static std::string password();
  // Folder, on this machine, where the server may create databases.
  static std::string dataDir();
  // Fails the calling test when the server is not configured.
  static bool configured();
};

class TestDatabase {
 public:
  // Creates a fresh database over the server (dialect 3, charset NONE).
  explicit TestDatabase(const std::string& name);
  // A database named exactly `company` in `folder` (which ends with a
  // separator), for tests whose point is the path itself.
  TestDatabase(std::string folder, std::string company);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  // Connection string through the server.
  std::string path() const;
  // Local file name, for the embedded engine.
  std::string file() const { return file_; }
  // As the connection catalogue records it: the folder with its separator,
  // and the company, the file's base name.
  std::string directory() const { return directory_; }
  std::string company() const { return company_; }

  // Runs statements in one transaction of a connection of its own and commits.
  void exec(const std::vector<std::string>& statements) const;
  void run(const std::string& statement) const { exec(std::vector<std::string>{statement}); }
  // First column of the first row, as an integer (0 when no row).
  std::int64_t scalar(const std::string& query) const;
  // Each row's columns joined by "|", for compact expectations.
  std::vector<std::string> rows(const std::string& query) const;

 private:
  std::string directory_;
  std::string company_;
  std::string file_;
};

// Creates a database file through the embedded engine (a plain local path,
// no server), as the demo company is made.
void createLocalDatabase(const std::string& file);

// Whether the client library's embedded engine opens the files the server
// of `db` makes: not when they are of different Firebird versions (Firebird 4
// opens no Firebird 3 file, nor Firebird 3 a Firebird 4 one), a pairing that
// scripts/check-releases runs.
bool embeddedEngineOpensServerFiles(const TestDatabase& db);

// A connection of its own, as SYSDBA, with a transaction started: another
// user of the database, or the suite's own hands.
struct Session {
  db::Database db{"test.db"};
  db::Transaction tr{db, "test.tr"};
  db::Statement q{db, tr, "test.q"};
  explicit Session(const std::string& path);
  // Replaces the statement's text with `sql` and executes it.
  void run(const std::string& sql);
};

// (Not on Windows: scripts/fbserver is a Linux script.)
#ifndef _WIN32
// A server of the calling test's own, started with scripts/fbserver, for tests
// that take the server away: the suite's shared server, which other tests use
// at the same time, stays up. While it lives, FbServer, and with it
// TestDatabase and Session, points at this one.
class OwnServer {
 public:
  OwnServer();
  ~OwnServer();
  OwnServer(const OwnServer&) = delete;
  OwnServer& operator=(const OwnServer&) = delete;

  // SIGKILL, as a crash or the out-of-memory killer would; returns once the
  // process is gone and its port closed.
  void kill();
  // Back with the same password and databases, on the same port unless
  // another program took it meanwhile: then on another, and FbServer points
  // at that one. A connection that keeps the address it was given must be
  // pointed at FbServer::host() again.
  void restart();
  // SIGSTOP and SIGCONT, as a hung host or a frozen machine: the server holds
  // its connections and answers nothing meanwhile.
  void pause();
  void resume();

 private:
  pid_t pid() const;
  // Points the environment, and with it FbServer, at the server's env file.
  void pointAtServer();
  std::string state_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};
#endif

// Sondel's queue as "tabla_id|id|d_tipo" rows, in that order.
std::vector<std::string> exportQueue(const TestDatabase& db);

// Switches the database between read-only and read-write with gfix, as an
// administrator does: the switch needs the database to itself, so every
// attachment is forced off first, and the database is brought back online.
void setReadOnly(const TestDatabase& db, bool readOnly);

// The tables the program reads and writes, in the minimal form it relies
// on, with the role it logs in with: the statements, and them run on `db`.
std::vector<std::string> companySchema();
void createCompanySchema(const TestDatabase& db);

}  // namespace tornavel::test
