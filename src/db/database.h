#pragma once
// The program's one way to the company database: a connection, the one
// transaction all work runs in, and the one statement. Every handle is owned
// and released by these objects; a connection that goes away first rolls its
// transaction back. The three may be destroyed in any order: whichever goes
// first lets the others know. doc/architecture.md has the rule for handles
// whose address the client library keeps.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <ibase.h>

#include "db/errors.h"
#include "text/secret.h"

namespace tornavel::db {

struct ClientApi;
class Transaction;
class Statement;

// Shown while a call into the client library blocks the thread (a wait
// cursor in the window). Both may be left empty.
struct BusyHooks {
  std::function<void()> begin;
  std::function<void()> end;
};
void setBusyHooks(BusyHooks hooks);

// One action of the operator, such as a press of a button. While one is
// open, the hooks run once around all of its calls into the client library,
// not once per call: `begin` at its first call, `end` when the outermost
// action ends. Outside any action each call runs them itself.
class BusyAction {
 public:
  BusyAction();
  ~BusyAction();
  BusyAction(const BusyAction&) = delete;
  BusyAction& operator=(const BusyAction&) = delete;

  // Runs `end` now if `begin` has run, as before a message box; the next
  // call into the library runs `begin` again.
  static void pause();
};

// The attach parameter block for a list of "name=value" lines, in a buffer
// that wipes itself: one of them is the password.
Secret attachBlock(std::span<const std::string_view> lines);
// The same bytes in a plain string, to look at a block with no secret in it.
std::string buildDpb(const std::vector<std::string>& lines);
// The transaction parameter block for a list of parameter names.
std::string buildTpb(const std::vector<std::string>& lines);

// The client library a connection loads unless its LibraryName names
// another: the Windows name, which stands for the system's own client
// elsewhere.
inline constexpr char kDefaultLibraryName[] = "fbclient.dll";

// Each object's `path` heads the messages of its errors, as the window's
// components have always been named ("fMainInv.LocalDB"); an object without
// one is not named in them.
class Database {
 public:
  explicit Database(std::string path = {});
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  std::string DBName;
  int SQLDialect = 3;
  std::string LibraryName = kDefaultLibraryName;
  std::vector<std::string> DBParams;

  // Attaches to DBName with DBParams. Throws DatabaseError on a Firebird
  // error (the connection stays closed) and SystemError when the client
  // library cannot be loaded.
  void Open();
  // The same with `params` instead of DBParams, for a login whose password
  // is not to be kept in the connection: the lines are only looked at, for
  // this one attach.
  void Open(std::span<const std::string_view> params);
  // Rolls back an active transaction (ignoring its failure), then detaches.
  void Close();
  bool Connected() const { return handle_ != 0; }
  const std::string& path() const { return path_; }

 private:
  friend class Transaction;
  friend class Statement;
  void attach(Transaction* t);
  void detach(Transaction* t);
  void attach(Statement* s);
  void detach(Statement* s);

  // Statement handles live in cells that belong to the attachment, not to
  // the statements: the client library keeps the address of each one and
  // writes 0 into it when the attachment goes, also after a drop that failed.
  isc_stmt_handle* takeCell();
  void returnCell(isc_stmt_handle* cell);  // the library has let go of it
  void releaseCells(bool detached);

  std::string path_;
  const ClientApi* api_ = nullptr;
  isc_db_handle handle_ = 0;
  std::vector<Transaction*> transactions_;
  std::vector<Statement*> statements_;
  std::unique_ptr<std::deque<isc_stmt_handle>> cells_;
  std::vector<isc_stmt_handle*> freeCells_;
};

class Transaction {
 public:
  explicit Transaction(Database& db, std::string path = {});
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  std::vector<std::string> TRParams{"write", "nowait", "rec_version", "read_committed"};

  bool Active() const { return handle_ != 0; }
  void StartTransaction();
  void Commit();
  void Rollback();
  // Rolls back when active, its failure ignored: for the paths where another
  // error, or none, is the one to see.
  void rollbackQuietly() noexcept;
  const std::string& path() const { return path_; }

 private:
  friend class Database;
  friend class Statement;
  void requireActive() const;
  void closeResultSets();
  void forget();  // the attachment is gone and the handle with it
  Database& db() const;

  Database* db_;  // null once the connection object is gone
  std::string path_;
  isc_tr_handle handle_ = 0;
};

// A transaction for the length of a scope: started when this is made (one
// already active is taken over), rolled back when the scope ends unless
// committed. That rollback's failure is not told: the error that ended the
// scope early is the one to see. Work whose failed rollback must be told
// rolls back itself.
class ScopedTransaction {
 public:
  explicit ScopedTransaction(Transaction& tr) : tr_(tr) { tr_.StartTransaction(); }
  ~ScopedTransaction() {
    if (!committed_) tr_.rollbackQuietly();
  }
  ScopedTransaction(const ScopedTransaction&) = delete;
  ScopedTransaction& operator=(const ScopedTransaction&) = delete;

  void commit() {
    tr_.Commit();
    committed_ = true;
  }

 private:
  Transaction& tr_;
  bool committed_ = false;
};

class Statement {
 public:
  Statement(Database& db, Transaction& tr, std::string path = {});
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The statement's lines; changing them while a result set is open fails.
  class Lines {
   public:
    void Clear();
    void Add(std::string line);
    std::string Text() const;  // each line followed by CR LF

   private:
    friend class Statement;
    explicit Lines(Statement& owner) : owner_(owner) {}
    Statement& owner_;
    std::vector<std::string> items_;
  };

  class Param {
   public:
    // The calendar day of `when` (local wall-clock time); its time of day is dropped.
    void AsDate(std::chrono::sys_seconds when);
    void AsDate(std::chrono::year_month_day day);

   private:
    friend class Statement;
    struct Value;
    explicit Param(std::shared_ptr<Value> v) : v_(std::move(v)) {}
    std::shared_ptr<Value> v_;
  };

  class Field {
   public:
    std::int32_t AsInteger() const;
    std::string AsString() const;
    // The text AsString gives, with no copy made where none is needed: a
    // view of the row's own bytes where they read the same in UTF-8 (until
    // the row changes), else of the text written over what `room` held. A
    // list of thousands of rows is read through one buffer.
    std::string_view text(std::string& room) const;
    bool IsNull() const;
    // The same column of a row that appendRow kept, while the statement is
    // prepared as it was then.
    Field of(std::string_view row) const;

   private:
    friend class Statement;
    Field(const Statement& s, std::size_t i, const char* kept = nullptr) : s_(s), i_(i), kept_(kept) {}
    const XSQLVAR& var() const;
    const char* data() const;  // where the value is: in the statement's row, or in the kept one
    const Statement& s_;
    std::size_t i_;
    const char* kept_;  // a row appendRow kept; null for the statement's current row
  };

  Lines& SQL() { return lines_; }
  // Parameters are the ":name" placeholders, numbered from 0 in text order.
  Param Params(std::size_t index);
  std::size_t ParamCount();
  void ExecQuery();
  void Close();
  bool Open() const { return open_; }
  bool Eof() const { return !open_ || eof_; }
  void Next();
  Field Fields(std::size_t index) const;
  std::size_t FieldCount() const;
  // The current row as the client wrote it, appended to `out` (rowSize()
  // bytes), to be read later through Field::of: a list reads its rows before
  // it makes them records.
  void appendRow(std::string& out) const;
  // Fetches the next row straight into `row` (rowSize() bytes, laid out as
  // appendRow lays it out) rather than into the statement's own, which stays
  // as it was; false, and nothing written, at the end.
  bool fetchInto(char* row);
  std::size_t rowSize() const;
  // Rows inserted, deleted, updated or selected, by the statement's type.
  std::int64_t RowsAffected();
  const std::string& path() const { return path_; }

 private:
  friend class Database;
  friend class Transaction;
  struct Impl;
  void unprepare();
  void prepare();
  void forget();  // the attachment is gone and the handle with it
  [[noreturn]] void fail(const ISC_STATUS* status) const;
  // Every fetch of a row asks for the connection: the check stays inline.
  Database& db() const {
    if (!db_) connectionGone();
    return *db_;
  }
  [[noreturn]] void connectionGone() const;
  Transaction& tr() const;

  Database* db_;     // null once the connection object is gone
  Transaction* tr_;  // null once the transaction object is gone
  std::string path_;
  Lines lines_;
  std::unique_ptr<Impl> impl_;
  bool open_ = false;
  bool eof_ = true;
};

}  // namespace tornavel::db
