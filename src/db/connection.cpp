#include <cctype>
#include <cerrno>
#include <memory>

#include "db/clientcall.h"
#include "db/client.h"
#include "db/clienttext.h"
#include "db/database.h"
#include "db/ending.h"
#include "db/endingcall.h"

namespace tornavel::db {

Database::Database(std::string path) : path_(std::move(path)) {}

Database::~Database() {
  try {
    Close();
  } catch (...) {
  }
  for (Transaction* t : transactions_) t->db_ = nullptr;
  for (Statement* s : statements_) s->db_ = nullptr;
}

isc_stmt_handle* Database::takeCell() {
  if (!freeCells_.empty()) {
    isc_stmt_handle* cell = freeCells_.back();
    freeCells_.pop_back();
    return cell;
  }
  if (!cells_) cells_ = std::make_unique<std::deque<isc_stmt_handle>>();
  // A deque keeps the addresses of what it holds when it grows at its end.
  return &cells_->emplace_back();  // value-initialised: a null handle, whatever its type
}

void Database::returnCell(isc_stmt_handle* cell) {
  *cell = 0;
  freeCells_.push_back(cell);
}

void Database::releaseCells(bool detached) {
  freeCells_.clear();
  if (!detached && cells_) {
    // The library may still hold the attachment, and with it the address of
    // every cell it was given, until the process ends: they are never freed.
    static auto* kept = new std::vector<std::unique_ptr<std::deque<isc_stmt_handle>>>;
    kept->push_back(std::move(cells_));
  }
  cells_.reset();
}

void Database::attach(Transaction* t) { transactions_.push_back(t); }
void Database::detach(Transaction* t) { std::erase(transactions_, t); }
void Database::attach(Statement* s) { statements_.push_back(s); }
void Database::detach(Statement* s) { std::erase(statements_, s); }

namespace {

// A connection string with no server in it: the client library opens the
// file through the engine inside this process.
bool namesNoServer(const std::string& name) {
  for (const char* protocol : {"inet://", "inet4://", "inet6://", "wnet://", "xnet://"})
    if (name.rfind(protocol, 0) == 0) return false;
  const std::size_t colon = name.find(':');
  if (colon == std::string::npos) return true;
#ifdef _WIN32
  // "C:\..." is a drive, not a server called C.
  return colon == 1 && std::isalpha(static_cast<unsigned char>(name[0]));
#else
  return false;
#endif
}

}  // namespace

void Database::Open() {
  const std::vector<std::string_view> params(DBParams.begin(), DBParams.end());
  Open(params);
}

void Database::Open(std::span<const std::string_view> params) {
  if (Connected()) return;
  if (DBName.empty()) throw DatabaseError("Database name is missing.", 0);
  api_ = &loadClient(LibraryName);
  // The attach is all the call owns: a request to end may leave it behind.
  struct Attach {
    const ClientApi* api;
    std::string file;
    Secret dpb;
    ISC_STATUS_ARRAY st = {};
    isc_db_handle h = 0;
  };
  auto a = std::make_shared<Attach>();
  a->api = api_;
  // The path first: a refusal leaves no parameter block with the password
  // behind.
  a->file = toClientEncoding(DBName, {});
  a->dpb = attachBlock(params);
  const auto attach = [a] {
    errno = 0;  // as for every call into the library (clientcall.h)
    a->api->attach_database(a->st, 0, a->file.c_str(), &a->h, static_cast<short>(a->dpb.size()), a->dpb.data());
    a->dpb = Secret();
  };
  bool attached;
  {
    const ClientCall call = ClientCall::beforeAttachment();
    if (namesNoServer(DBName)) {
      // The engine's own code runs the attach, holding locks it shares
      // with every other process on the file: it is waited for, and what a
      // request to end meanwhile finds open is closed again below.
      ending::engineInProcess();
      // A signal that comes meanwhile waits until the program's handlers
      // are back over the library's (ending.h, SignalsHeld).
      ending::SignalsHeld held;
      attached = !ending::requested();
      if (attached) ending::onOwnStack(attach);
      ending::reclaim();
    } else {
      // No cancel reaches an attach: a server that accepts the connection
      // and never answers holds it for the client's connect timeout,
      // minutes. A request to end leaves it behind, with nothing yet open.
      attached = ending::unlessEnded(attach, [a] {
        if (!a->h) return;
        ISC_STATUS_ARRAY st = {};
        errno = 0;
        a->api->detach_database(st, &a->h);
      });
    }
  }
  // The library takes the signals that end a program at its first call.
  ending::reclaim();
  if (!attached) throw Error(ending::kEndedWhileConnecting);
  if (failed(a->st)) throw composeError(*api_, path_, a->st);
  handle_ = a->h;
  if (ending::requested()) {
    Close();
    throw Error(ending::kEndedWhileConnecting);
  }
}

void Database::Close() {
  if (!Connected()) return;
  for (Transaction* t : transactions_) {
    t->rollbackQuietly();
    t->forget();
  }
  for (Statement* s : statements_) s->forget();
  ISC_STATUS_ARRAY st = {};
  ending::retryIfCancelled(st, [&] {
    const ClientCall call(api_, handle_);
    api_->detach_database(st, &handle_);
  });
  // A detach that fails leaves nothing usable behind: the attachment is gone
  // or unreachable, and the program treats the connection as closed.
  const bool bad = failed(st);
  handle_ = 0;
  releaseCells(!bad);
  if (bad) throw composeError(*api_, path_, st);
}

}  // namespace tornavel::db
