#include "support/fbtest.h"

#include <ibase.h>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <thread>

#include "db/database.h"

namespace tornavel::test {
namespace {

// An unset variable reads as empty, and configured takes both as missing.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Creating and dropping a database are not things the program does, so the
// test support reaches the client library for them directly.
struct AdminApi {
  decltype(&::isc_dsql_execute_immediate) execute_immediate;
  decltype(&::isc_attach_database) attach;
  decltype(&::isc_drop_database) drop;
  decltype(&::isc_detach_database) detach;
  decltype(&::fb_interpret) interpret;
  decltype(&::isc_get_client_major_version) clientMajor;

  static const AdminApi& get() {
    // The library is never unloaded, since the pointers are used until the end. If loading throws,
    // the static stays uninitialised and the next call tries again.
    static const AdminApi api = [] {
#ifdef _WIN32
      HMODULE h = ::LoadLibraryA("fbclient.dll");
      if (!h)
        throw std::runtime_error("cannot load the Firebird client fbclient.dll: error " +
                                 std::to_string(::GetLastError()));
      const auto sym = [h](const char* name) { return reinterpret_cast<void*>(::GetProcAddress(h, name)); };
#else
      void* h = ::dlopen("libfbclient.so.2", RTLD_NOW);
      if (!h) throw std::runtime_error(std::string("cannot load the Firebird client: ") + ::dlerror());
      const auto sym = [h](const char* name) { return ::dlsym(h, name); };
#endif
      AdminApi a{};
      a.execute_immediate = reinterpret_cast<decltype(a.execute_immediate)>(sym("isc_dsql_execute_immediate"));
      a.attach = reinterpret_cast<decltype(a.attach)>(sym("isc_attach_database"));
      a.drop = reinterpret_cast<decltype(a.drop)>(sym("isc_drop_database"));
      a.detach = reinterpret_cast<decltype(a.detach)>(sym("isc_detach_database"));
      a.interpret = reinterpret_cast<decltype(a.interpret)>(sym("fb_interpret"));
      a.clientMajor = reinterpret_cast<decltype(a.clientMajor)>(sym("isc_get_client_major_version"));
      return a;
    }();
    return api;
  }

  std::string text(const ISC_STATUS* st) const {
    std::string out;
    char buf[512];
    // fb_interpret moves this pointer past each message it formats and returns 0 at the end, so
    // the loop gathers the whole chain.
    const ISC_STATUS* v = st;
    while (interpret(buf, sizeof buf, &v) > 0) out += std::string(buf) + "; ";
    return out;
  }
};

// Builds the parameter block for an attachment: a version byte, then for each item its code, a
// length byte and the value. The user goes in as its code, 6 and the six letters of SYSDBA. One
// length byte limits a value to 255 bytes.
std::string dpbFor(const std::string& password) {
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  auto add = [&](char code, const std::string& v) {
    dpb += code;
    dpb += static_cast<char>(v.size());
    dpb += v;
  };
  add(isc_dpb_user_name, "SYSDBA");
  add(isc_dpb_password, password);
  return dpb;
}

}  // namespace

std::string FbServer::host() { return env("TORNAVEL_FB_HOST"); }
std::string FbServer::password() { return env("TORNAVEL_FB_PASSWORD"); }
std::string FbServer::dataDir() { return env("TORNAVEL_FB_DATADIR"); }
// Just reports whether all three have a value; the constructors that ask are the ones that throw.
bool FbServer::configured() { return !host().empty() && !password().empty() && !dataDir().empty(); }

// The process id keeps test programs running at the same time apart: "queue" in process 4242
// becomes "queue-4242.fdb". Within one process the names must differ, since the constructor
// removes a file already there.
TestDatabase::TestDatabase(const std::string& name)
    : TestDatabase(FbServer::dataDir() + "/", name + "-" + std::to_string(::getpid())) {}

TestDatabase::TestDatabase(std::string folder, std::string company)
    : directory_(std::move(folder)), company_(std::move(company)) {
  // Comes before the removal below: with no data folder set, the path would start at the root of
  // the file system.
  if (!FbServer::configured())
    throw std::runtime_error("the private Firebird server is not running: run the suite through scripts/test");
  file_ = directory_ + company_ + ".fdb";
  // CREATE DATABASE fails on a file that exists, such as one left by a run that died.
  std::filesystem::remove(file_);
  const AdminApi& api = AdminApi::get();
  const std::string sql = "CREATE DATABASE '" + path() + "' USER 'SYSDBA' PASSWORD '" + FbServer::password() +
                          "' PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE";
  ISC_STATUS_ARRAY st = {};
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  // The statement needs no attachment beforehand and leaves db attached to the new database, hence
  // the detach after it. Length 0 means the text ends at its null, and 3 is the SQL dialect.
  if (api.execute_immediate(st, &db, &tr, 0, sql.c_str(), 3, nullptr))
    throw std::runtime_error("cannot create " + path() + ": " + api.text(st));
  api.detach(st, &db);
}

TestDatabase::~TestDatabase() {
  const AdminApi& api = AdminApi::get();
  ISC_STATUS_ARRAY st = {};
  isc_db_handle db = 0;
  const std::string dpb = dpbFor(FbServer::password());
  const std::string p = path();
  // Attach returns 0 on success, and a drop needs an attachment. When the server cannot be reached
  // the drop is skipped and the file is removed directly below.
  if (!api.attach(st, 0, p.c_str(), &db, static_cast<short>(dpb.size()), dpb.data())) api.drop(st, &db);
  // With an error code, remove does not throw from the destructor when the file cannot be removed.
  std::error_code ec;
  std::filesystem::remove(file_, ec);
}

// With no host in the path there is no server to check a password, so none is given. Nothing here
// removes the file afterwards: that is left to the caller.
void createLocalDatabase(const std::string& file) {
  const AdminApi& api = AdminApi::get();
  const std::string sql = "CREATE DATABASE '" + file + "' USER 'SYSDBA' DEFAULT CHARACTER SET NONE";
  ISC_STATUS_ARRAY st = {};
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  if (api.execute_immediate(st, &db, &tr, 0, sql.c_str(), 3, nullptr))
    throw std::runtime_error("cannot create " + file + ": " + api.text(st));
  api.detach(st, &db);
}

// Uses the host in force at the time of the call, not the one the database was created under.
std::string TestDatabase::path() const { return FbServer::host() + ":" + file_; }

bool embeddedEngineOpensServerFiles(const TestDatabase& db) {
  const std::vector<std::string> version =
      db.rows("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') FROM rdb$database");
  // atoi stops at the first dot, so a version that begins "4." gives 4. No row gives 0, which
  // matches no client.
  const int serverMajor = version.empty() ? 0 : std::atoi(version.front().c_str());
  return serverMajor == AdminApi::get().clientMajor();
}

Session::Session(const std::string& path) {
  db.DBName = path;
  // With character set None the server sends text as the bytes stored, without converting it.
  db.DBParams = {"lc_ctype=None", "user_name=SYSDBA", "password=" + FbServer::password()};
  db.Open();
  tr.StartTransaction();
}

void Session::run(const std::string& sql) {
  // The previous cursor is closed before the text changes, so one Session can run many statements
  // in turn.
  q.Close();
  q.SQL().Clear();
  q.SQL().Add(sql);
  q.ExecQuery();
}

// Each statement is committed by itself: if the third fails, the first two stay in the database.
void TestDatabase::exec(const std::vector<std::string>& statements) const {
  Session s(path());
  for (const std::string& sql : statements) {
    s.run(sql);
    // DDL must be committed before later statements can use what it made.
    s.tr.Commit();
    s.tr.StartTransaction();
  }
  // Ends the transaction started after the last statement, which has done nothing.
  s.tr.Commit();
}

std::int64_t TestDatabase::scalar(const std::string& query) const {
  Session s(path());
  s.run(query);
  // Appended, not "0" + the text: a literal + a string is inserted, and
  // there GCC 12 at -O2 warns falsely (-Wrestrict, GCC bug 105329).
  const std::int64_t v = s.q.Eof() ? 0 : std::stoll(std::string("0").append(s.q.Fields(0).AsString()));
  s.tr.Commit();
  return v;
}

std::vector<std::string> TestDatabase::rows(const std::string& query) const {
  Session s(path());
  s.run(query);
  std::vector<std::string> out;
  for (; !s.q.Eof(); s.q.Next()) {
    std::string row;
    for (std::size_t i = 0; i < s.q.FieldCount(); ++i) row.append(i ? "|" : "").append(s.q.Fields(i).AsString());
    out.push_back(row);
  }
  s.tr.Commit();
  return out;
}

#ifndef _WIN32
namespace {

void fbserver(const std::string& command, const std::string& state) {
  // The quotes let the paths hold spaces. Just the standard output is dropped, so the script's
  // error messages still reach the test's output.
  const std::string line = "'" TORNAVEL_SOURCE_DIR "/scripts/fbserver' " + command + " '" + state + "' >/dev/null";
  if (std::system(line.c_str()) != 0) throw std::runtime_error("scripts/fbserver " + command + " " + state + " failed");
}

// A killed process may linger as a zombie when nobody reaps it; it holds no
// port and no file then.
bool gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidField, comm, state;
  // The file begins with the process id, the program's name in parentheses and a state letter.
  // When it cannot be read, the process no longer exists.
  if (!(stat >> pidField >> comm >> state)) return true;
  return state == "Z" || state == "X";
}

}  // namespace

OwnServer::OwnServer() {
  // scripts/test stops whatever is left in its scratch folder, should a test
  // die before it stops its server.
  const std::string scratch = env("TORNAVEL_FB_SCRATCH");
  const std::filesystem::path parent =
      scratch.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(scratch);
  std::filesystem::create_directories(parent);
  std::string tmpl = (parent / "server-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed in " + parent.string());
  state_ = tmpl;
  fbserver("start", state_);
  pointAtServer();
}

void OwnServer::pointAtServer() {
  // The previous values first, so that each name keeps the suite's value to
  // go back to.
  env_.clear();
  std::ifstream in(state_ + "/env");
  for (std::string line; std::getline(in, line);) {
    const std::string prefix = "export ";
    const auto eq = line.find('=');
    if (line.rfind(prefix, 0) != 0 || eq == std::string::npos) continue;
    const std::string name = line.substr(prefix.size(), eq - prefix.size());
    const std::string value = line.substr(eq + 1);
    env_.push_back(std::make_unique<ScopedEnv>(name.c_str(), value.c_str()));
  }
  if (!FbServer::configured()) throw std::runtime_error(state_ + "/env does not name the server");
}

OwnServer::~OwnServer() {
  env_.clear();
  try {
    resume();  // a stopped server would not take its stop
  } catch (const std::exception&) {
  }
  try {
    fbserver("stop", state_);
  } catch (const std::exception&) {
  }
  std::error_code ec;
  std::filesystem::remove_all(state_, ec);
}

pid_t OwnServer::pid() const {
  std::ifstream in(state_ + "/server.pid");
  pid_t pid = 0;
  if (!(in >> pid) || pid <= 0) throw std::runtime_error("no server running in " + state_);
  return pid;
}

void OwnServer::pause() { ::kill(pid(), SIGSTOP); }

void OwnServer::resume() { ::kill(pid(), SIGCONT); }

void OwnServer::kill() {
  const pid_t pid = this->pid();
  ::kill(pid, SIGKILL);
  for (int i = 0; i < 200 && !gone(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!gone(pid)) throw std::runtime_error("the server " + std::to_string(pid) + " outlived SIGKILL");
}

void OwnServer::restart() {
  fbserver("restart", state_);
  pointAtServer();
}
#endif

std::vector<std::string> exportQueue(const TestDatabase& db) {
  // Without the ORDER BY the server may return rows in any order, and comparisons with a fixed
  // list would not be stable.
  return db.rows("SELECT tabla_id, id, d_tipo FROM exp_sync_id ORDER BY tabla_id, id");
}

#ifdef _WIN32
// gfix is a Linux program: the same three steps through the parameter blocks
// it sends, each an attachment of its own.
void setReadOnly(const TestDatabase& db, bool readOnly) {
  const AdminApi& api = AdminApi::get();
  // Attaches with the given items in the parameter block and detaches again: the attachment itself
  // carries out the change.
  const auto step = [&](const std::string& what, std::initializer_list<std::pair<char, int>> items) {
    std::string dpb = dpbFor(FbServer::password());
    // Numbers go in as four bytes, lowest first: 1 becomes 01 00 00 00.
    for (const auto& [code, value] : items) {
      dpb += code;
      dpb += static_cast<char>(4);
      for (int i = 0; i < 4; ++i) dpb += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    ISC_STATUS_ARRAY st = {};
    isc_db_handle h = 0;
    const std::string p = db.path();
    if (api.attach(st, 0, p.c_str(), &h, static_cast<short>(dpb.size()), dpb.data()))
      throw std::runtime_error("failed: " + what + " " + p + ": " + api.text(st));
    api.detach(st, &h);
  };
  step("shut single -force 0",
       {{isc_dpb_shutdown, isc_dpb_shut_single | isc_dpb_shut_force}, {isc_dpb_shutdown_delay, 0}});
  step(readOnly ? "mode read_only" : "mode read_write", {{isc_dpb_set_db_readonly, readOnly ? 1 : 0}});
  step("online", {{isc_dpb_online, isc_dpb_shut_normal}});
}
#else
// The steps run in order, and the first to fail throws, so the later ones, bringing the database
// online among them, are not run.
void setReadOnly(const TestDatabase& db, bool readOnly) {
  const std::string gfix = "gfix -user SYSDBA -password '" + FbServer::password() + "' ";
  const std::string target = " '" + db.path() + "'";
  for (const std::string& action :
       {std::string("-shut single -force 0"), std::string("-mode ") + (readOnly ? "read_only" : "read_write"),
        std::string("-online")}) {
    const std::string line = gfix + action + target;
    if (std::system(line.c_str()) != 0) throw std::runtime_error("failed: " + line);
  }
}
#endif

// One statement to a string, because exec sends and commits each by itself.
std::vector<std::string> companySchema() {
  return {
      // Company databases keep their text in a single-byte character set.
      "CREATE TABLE almacenes (almacen_id INTEGER NOT NULL PRIMARY KEY, "
      "nombre VARCHAR(120) CHARACTER SET ISO8859_1, es_predet CHAR(1) CHARACTER SET ISO8859_1)",
      "CREATE TABLE conceptos_in (concepto_in_id INTEGER NOT NULL PRIMARY KEY, "
      "naturaleza CHAR(1) CHARACTER SET ISO8859_1, nombre VARCHAR(80) CHARACTER SET ISO8859_1)",
      "CREATE TABLE doctos_in (docto_in_id INTEGER NOT NULL PRIMARY KEY, fecha DATE NOT NULL, "
      "concepto_in_id INTEGER, almacen_id INTEGER)",
      "CREATE TABLE exp_sync_id (tabla_id INTEGER NOT NULL, id INTEGER NOT NULL, "
      "d_tipo CHAR(1) CHARACTER SET ISO8859_1)",
      "CREATE ROLE USUARIO_MICROSIP",
  };
}

void createCompanySchema(const TestDatabase& db) { db.exec(companySchema()); }

}  // namespace tornavel::test
