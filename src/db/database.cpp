/*
 * Runs SQL on a Firebird database through a table of client library functions and hands the
 * results back as text and integers. Database::Open fills that table and the attachment handle,
 * which Transaction and Statement then use. Both register with their Database, so that Close can
 * roll back, drop statements and only then detach. The usual order is Open, StartTransaction, text
 * lines, parameters, ExecQuery, then Fields and Next until the end. Parameter slots follow the
 * text at once, while the server sees the text only at ExecQuery. Failed calls leave a status
 * vector, which composeError turns into the exception.
 */
#include "db/database.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "db/client.h"
#include "db/wipe.h"
#include "settings/codepage.h"

namespace tornavel::db {
namespace {

// The two counters of this state move separately: a BusyAction raises depth without showing
// anything, and the first Busy inside it shows. An outer action around three library calls
// therefore runs `begin` once, at the first call, and `end` once, when depth is back at 0.
struct BusyState {
  BusyHooks hooks;
  int depth = 0;       // open actions and calls
  bool shown = false;  // `begin` has run and `end` not yet
};

// Built on first use, so it does not depend on the order in which globals are initialised. Nothing
// here locks it: hooks and database calls must not run on several threads at once.
BusyState& busyState() {
  static BusyState state;
  return state;
}

void busyShow() {
  BusyState& s = busyState();
  if (s.shown) return;
  // Set before the hook runs, so a hook that leads back here returns at once instead of recursing.
  s.shown = true;
  if (s.hooks.begin) s.hooks.begin();
}

void busyHide() {
  BusyState& s = busyState();
  if (!s.shown) return;
  s.shown = false;
  if (s.hooks.end) s.hooks.end();
}

// Marks one blocking call into the client library: an action of its own
// that shows the hooks' `begin` at once.
class Busy {
 public:
  // The member action_ is constructed before this body, so depth is already counted when `begin`
  // runs. Its destructor lowers depth again, and hides only if no outer action is open.
  Busy() { busyShow(); }

 private:
  BusyAction action_;
};

// A status vector opens with the tag 1 and then the error code. A code of 0 means success, even if
// warnings follow it.
bool failed(const ISC_STATUS* st) { return st[0] == 1 && st[1] != 0; }

// Trims every byte up to 32, blanks as well as control characters. The cast to unsigned keeps
// bytes from 0x80 up, as in UTF-8 text, from looking negative and being cut.
std::string trimControls(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Touches ASCII letters only, so the first byte of a multi-byte UTF-8 character stays as it is.
void upperFirst(std::string& s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
}

// The client's texts quote what it was given: a file name in the encoding of
// the connection string (below), or the database's own text in the ANSI code
// page, which is seldom valid UTF-8.
std::string clientText(std::string_view bytes) {
#ifdef _WIN32
  return ansiToUtf8(bytes);
#else
  return utf8OrAnsiToUtf8(bytes);
#endif
}

// The message of an error raised from a status vector: the component's path,
// the text of the SQL code, then every message of the vector, one a line.
DatabaseError composeError(const ClientApi& api, const std::string& path, const ISC_STATUS* status) {
  std::string msg = path + ":\r\n";
  const ISC_LONG sqlcode = api.sqlcode(status);
  char buf[1024] = {};
  api.sql_interprete(static_cast<short>(sqlcode), buf, static_cast<short>(sizeof buf));
  std::string sqlText = clientText(buf);
  // Looks for a backslash followed by the letter n, two characters, not for a line feed.
  for (std::size_t at; (at = sqlText.find("\\n")) != std::string::npos;) sqlText.erase(at, 2);
  upperFirst(sqlText);
  msg += sqlText;
  if (sqlText.empty() || sqlText.back() != '.') msg += ".\r\n";

  // The interpreting calls move this pointer past each message they read and return 0 when none is
  // left. Working on a copy leaves status at the start, where the error code is read for the
  // exception below.
  const ISC_STATUS* vector = status;
  for (;;) {
    std::memset(buf, 0, sizeof buf);
    ISC_LONG n;
    if (api.fb_interpret) {
      n = api.fb_interpret(buf, sizeof buf, &vector);
    } else {
      ISC_STATUS* v = const_cast<ISC_STATUS*>(vector);
      n = api.isc_interprete(buf, &v);
      vector = v;
    }
    if (n <= 0) break;
    std::string line = clientText(std::string_view(buf, std::strlen(buf)));
    upperFirst(line);
    if (line.empty() || line.back() != '.') line += '.';
    msg += line + "\r\n";
  }
  return DatabaseError(msg, static_cast<std::int32_t>(status[1]), static_cast<std::int32_t>(sqlcode));
}

// The client takes the connection string and the login's values in the
// encoding it takes for the system's: the ANSI code page on Windows; elsewhere
// the locale's, in which the file system names files. It refuses any other
// bytes, and passes them on to the server in UTF-8.
std::string toClientEncoding(const std::string& text) {
#ifdef _WIN32
  return utf8ToAnsi(text);
#else
  return utf8ToLocale(text);
#endif
}

// Day 0 of the engine's calendar, so 1 January 1970 is day 40587. Earlier dates are negative
// numbers.
constexpr std::chrono::sys_days kFirebirdEpoch = std::chrono::year{1858} / 11 / 17;

ISC_DATE toIscDate(std::chrono::year_month_day day) {
  return static_cast<ISC_DATE>((std::chrono::sys_days(day) - kFirebirdEpoch).count());
}

std::chrono::year_month_day fromIscDate(ISC_DATE d) {
  return std::chrono::year_month_day(kFirebirdEpoch + std::chrono::days(d));
}

// Placeholders ":name" become "?"; quoted text and comments are left alone.
std::string replacePlaceholders(const std::string& text, std::size_t& count) {
  std::string out;
  out.reserve(text.size());
  count = 0;
  const std::size_t n = text.size();
  // Bytes from 0x80 up count as part of a name, so a name with UTF-8 letters is taken whole.
  auto isName = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  for (std::size_t i = 0; i < n;) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      std::size_t j = i + 1;
      while (j < n) {
        // A doubled quote stands for a quote inside the text and does not end it: 'it''s :x' is
        // copied whole and gives no parameter.
        if (text[j] == c) {
          if (j + 1 < n && text[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // Steps past the closing quote. Text that is never closed leaves j at n, and the limit keeps
      // it there.
      j = std::min(n, j + 1);
      out.append(text, i, j - i);
      i = j;
    } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      // The comment ends before its line feed, which the next pass copies like any other
      // character.
      std::size_t j = text.find('\n', i);
      j = j == std::string::npos ? n : j;
      out.append(text, i, j - i);
      i = j;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      std::size_t j = text.find("*/", i + 2);
      j = j == std::string::npos ? n : j + 2;
      out.append(text, i, j - i);
      i = j;
    } else if (c == ':' && i + 1 < n && (isName(text[i + 1]) || text[i + 1] == '"')) {
      // Each occurrence becomes a slot of its own, even for a repeated name: "a = :x or b = :x"
      // turns into "a = ? or b = ?" with count 2. The names are dropped, so callers address
      // parameters by position.
      std::size_t j = i + 1;
      if (text[j] == '"') {
        const std::size_t close = text.find('"', j + 1);
        j = close == std::string::npos ? n : close + 1;
      } else {
        while (j < n && isName(text[j])) ++j;
      }
      out += '?';
      ++count;
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// An XSQLDA has a variable number of entries after its header, so it lives in a byte vector of the
// computed size. A pointer from da() must not be kept across resize, which may move the storage
// and clears all of it.
struct SqlDa {
  std::vector<char> storage;
  XSQLDA* da() { return reinterpret_cast<XSQLDA*>(storage.data()); }

  void resize(short n) {
    if (n < 1) n = 1;
    storage.assign(XSQLDA_LENGTH(n), 0);
    da()->version = SQLDA_VERSION1;
    // sqln is the room offered to the library; the library answers in sqld with the number of
    // entries it needs. A larger sqld means that the block must grow and be described again.
    da()->sqln = n;
  }
};

std::int32_t checkedInt32(long double v, const std::string& shown) {
  // Written as a negation so that NaN, for which both comparisons are false, is refused too. The
  // upper limit allows for rounding: 2147483647.4 passes and becomes 2147483647, while
  // 2147483647.5 is refused.
  if (!(v >= std::numeric_limits<std::int32_t>::min() - 0.5L && v < std::numeric_limits<std::int32_t>::max() + 0.5L))
    throw Error("Value " + shown + " is out of the range of an integer");
  return static_cast<std::int32_t>(std::llroundl(v));
}

// The engine stores a decimal as a whole number and a power of ten: 12345 with scale -2 is
// "123.45", and 7 with scale 2 is "700". Working on the digits avoids the rounding of a
// floating-point detour.
std::string scaledText(std::int64_t v, short scale) {
  if (scale >= 0) {
    std::string s = std::to_string(v);
    if (v != 0) s.append(static_cast<std::size_t>(scale), '0');
    return s;
  }
  const bool neg = v < 0;
  // Negated as an unsigned number, because the smallest 64-bit value has no positive counterpart
  // and negating it as signed would overflow.
  const std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  std::string digits = std::to_string(mag);
  const auto places = static_cast<std::size_t>(-scale);
  // Pads so that one digit always stands before the point: 5 with scale -2 becomes "005" here and
  // "0.05" on the next step.
  if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
  digits.insert(digits.size() - places, ".");
  return (neg ? "-" : "") + digits;
}

std::string two(unsigned v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Day first, then month, then the year without padding: 5 March 2024 gives "05/03/2024".
std::string dateText(std::chrono::year_month_day d) {
  return two(static_cast<unsigned>(d.day())) + "/" + two(static_cast<unsigned>(d.month())) + "/" +
         std::to_string(static_cast<int>(d.year()));
}

std::string timeText(ISC_TIME t) {
  // ISC_TIME counts ten-thousandths of a second, and the division drops the fraction. 456789999
  // gives 45678 seconds, which is 12:41:18.
  const unsigned secs = t / 10000;
  return two(secs / 3600) + ":" + two(secs / 60 % 60) + ":" + two(secs % 60);
}

}  // namespace

void setBusyHooks(BusyHooks hooks) {
  // Done while the old hooks are still in place, so a `begin` that has run is matched by the `end`
  // of the same set.
  busyHide();
  busyState().hooks = std::move(hooks);
}

BusyAction::BusyAction() { ++busyState().depth; }

BusyAction::~BusyAction() {
  if (--busyState().depth == 0) busyHide();
}

// Leaves depth alone: the action is still open, and the next library call inside it shows the
// hooks' `begin` again.
void BusyAction::pause() { busyHide(); }

// The parameter block is a version byte followed by one entry per line: a code byte, a length byte
// and the value. "user_name=ANN" becomes the code, 3 and the three letters. Blank lines are
// skipped and an unknown name is an error.
std::string buildDpb(const std::vector<std::string>& lines) {
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  for (const std::string& raw : lines) {
    const std::string line = trimControls(raw);
    if (line.empty()) continue;
    const std::size_t eq = line.find('=');
    const std::string name = lower(trimControls(line.substr(0, eq)));
    // Only the first '=' separates, so a value may contain more of them. Blanks right after it
    // belong to the value, while those at the end of the line were trimmed above. A line without
    // '=' gives an empty value.
    std::string value = eq == std::string::npos ? std::string() : toClientEncoding(line.substr(eq + 1));
    int code;
    if (name == "lc_ctype")
      code = isc_dpb_lc_ctype;
    else if (name == "user_name")
      code = isc_dpb_user_name;
    else if (name == "password")
      code = isc_dpb_password;
    else if (name == "sql_role_name")
      code = isc_dpb_sql_role_name;
    else
      throw Error("Unknown connection parameter \"" + name + "\"");
    // The length has to fit the entry's single byte. It is measured after the conversion, since
    // that is what is sent.
    if (value.size() > 255) {
      wipe(value);
      throw Error("The value of the connection parameter \"" + name + "\" is too long");
    }
    dpb += static_cast<char>(code);
    dpb += static_cast<char>(value.size());
    dpb += value;
    wipe(value);
  }
  return dpb;
}

// Unlike the connection block, each entry here is a single code byte without length or value, in
// the order of the lines. An empty list gives the version byte alone.
std::string buildTpb(const std::vector<std::string>& lines) {
  static const std::pair<const char*, int> kItems[] = {
      {"consistency", isc_tpb_consistency}, {"concurrency", isc_tpb_concurrency},
      {"wait", isc_tpb_wait},               {"nowait", isc_tpb_nowait},
      {"read", isc_tpb_read},               {"write", isc_tpb_write},
      {"read_committed", isc_tpb_read_committed},
      {"rec_version", isc_tpb_rec_version}, {"no_rec_version", isc_tpb_no_rec_version},
  };
  std::string tpb(1, static_cast<char>(isc_tpb_version3));
  for (const std::string& raw : lines) {
    std::string name = lower(trimControls(raw));
    if (name.empty()) continue;
    // Both spellings are accepted: "isc_tpb_nowait" and "nowait" name the same item.
    if (name.rfind("isc_tpb_", 0) == 0) name.erase(0, 8);
    const auto it = std::find_if(std::begin(kItems), std::end(kItems),
                                 [&](const auto& item) { return name == item.first; });
    if (it == std::end(kItems)) throw Error("Unknown transaction parameter \"" + name + "\"");
    tpb += static_cast<char>(it->second);
  }
  return tpb;
}

// ---------------------------------------------------------------- Database

Database::Database(std::string path) : path_(std::move(path)) {}

// An exception must not leave a destructor, so a failed detach is dropped here; call Close to
// learn of it. Transactions and statements hold a reference to this object and use it in their own
// destructors, so they must be destroyed first.
Database::~Database() {
  try {
    Close();
  } catch (...) {
  }
}

// The lists hold plain pointers and own nothing. Constructors enter an object and destructors
// remove it, so an entry points to a live object.
void Database::attach(Transaction* t) { transactions_.push_back(t); }
void Database::detach(Transaction* t) { std::erase(transactions_, t); }
void Database::attach(Statement* s) { statements_.push_back(s); }
void Database::detach(Statement* s) { std::erase(statements_, s); }

void Database::Open() {
  if (Connected()) return;
  if (DBName.empty()) throw DatabaseError("Database name is missing.", 0);
  api_ = &loadClient(LibraryName);
  std::string dpb = buildDpb(DBParams);
  const std::string file = toClientEncoding(DBName);
  ISC_STATUS_ARRAY st = {};
  // The handle stays local until the attach is known to have worked, so a failure leaves handle_
  // untouched.
  isc_db_handle h = 0;
  {
    Busy busy;
    api_->attach_database(st, 0, file.c_str(), &h, static_cast<short>(dpb.size()), dpb.data());
  }
  // Comes before the status check, so the block is wiped whether or not the attach succeeded.
  wipe(dpb);
  if (failed(st)) throw composeError(*api_, path_, st);
  handle_ = h;
}

// The order matters: transactions are rolled back and statements dropped while the attachment
// still exists, then it is detached. The objects stay registered and can be used again after
// another Open.
void Database::Close() {
  if (!Connected()) return;
  for (Transaction* t : transactions_) {
    if (t->Active()) {
      try {
        // A rollback that fails, for instance on a lost connection, must not stop the remaining
        // transactions and the detach.
        t->Rollback();
      } catch (...) {
      }
    }
    t->forget();
  }
  // Has to come before handle_ is cleared, as forget frees the server's statement only while the
  // database is connected.
  for (Statement* s : statements_) s->forget();
  ISC_STATUS_ARRAY st = {};
  {
    Busy busy;
    api_->detach_database(st, &handle_);
  }
  // A detach that fails leaves nothing usable behind: the attachment is gone
  // or unreachable, and the program treats the connection as closed.
  const bool bad = failed(st);
  handle_ = 0;
  if (bad) throw composeError(*api_, path_, st);
}

// ------------------------------------------------------------- Transaction

Transaction::Transaction(Database& db, std::string path) : db_(db), path_(std::move(path)) {
  db_.attach(this);
}

// Work that was not committed is rolled back. Removal from the list comes last, so the database
// knows the transaction until it has ended.
Transaction::~Transaction() {
  if (Active()) {
    try {
      Rollback();
    } catch (...) {
    }
  }
  db_.detach(this);
}

void Transaction::requireActive() const {
  if (!Active()) throw DatabaseError(path_ + " :Transaction is not active.", 0);
}

// Closes the open cursors that run under this transaction and leaves those of other transactions
// on the same database alone.
void Transaction::closeResultSets() {
  for (Statement* s : db_.statements_) {
    if (&s->tr_ == this && s->Open()) s->Close();
  }
}

// Drops the handle without a call to the server. Database::Close uses it after its rollback, so
// that even a failed one leaves the transaction inactive.
void Transaction::forget() { handle_ = 0; }

void Transaction::StartTransaction() {
  if (Active()) return;
  if (!db_.Connected()) throw DatabaseError(db_.path() + ": Cannot perform operation -- DB is not open.", 0);
  const std::string tpb = buildTpb(TRParams);
  // Describes the one database taking part: the address of its handle and the options. It points
  // into tpb, which must therefore live until the call returns.
  TransactionBlock teb{&db_.handle_, static_cast<int>(tpb.size()), tpb.data()};
  ISC_STATUS_ARRAY st = {};
  isc_tr_handle h = 0;
  {
    Busy busy;
    db_.api_->start_multiple(st, &h, 1, &teb);
  }
  if (failed(st)) throw composeError(*db_.api_, path_, st);
  handle_ = h;
}

void Transaction::Commit() {
  requireActive();
  // An error here leaves Commit before the commit is tried, whereas Rollback ignores the same
  // error and goes on.
  closeResultSets();
  ISC_STATUS_ARRAY st = {};
  {
    Busy busy;
    db_.api_->commit_transaction(st, &handle_);
  }
  // A refused commit throws before handle_ is cleared here, so the caller can still try Rollback.
  if (failed(st)) throw composeError(*db_.api_, path_, st);
  handle_ = 0;
}

void Transaction::Rollback() {
  requireActive();
  try {
    closeResultSets();
  } catch (const Error&) {
    // The rollback ends the cursor anyway.
  }
  ISC_STATUS_ARRAY st = {};
  {
    Busy busy;
    db_.api_->rollback_transaction(st, &handle_);
  }
  if (failed(st)) throw composeError(*db_.api_, path_, st);
  handle_ = 0;
}

// --------------------------------------------------------------- Statement

struct Statement::Param::Value {
  enum class Kind { Null, Date, Integer, Text } kind = Kind::Null;
  ISC_TIMESTAMP timestamp{};
  ISC_LONG integer = 0;
  std::string text;
};

// The output descriptors hold addresses inside outData and outNull, so these may be resized only
// together with setting the pointers anew, as prepare does.
struct Statement::Impl {
  isc_stmt_handle handle = 0;
  bool prepared = false;
  int type = 0;  // isc_info_sql_stmt_*
  SqlDa in, out;
  std::vector<std::vector<char>> outData;
  std::vector<short> outNull;
  std::vector<short> inNull;
  std::size_t placeholders = 0;
  std::vector<std::shared_ptr<Param::Value>> params;
};

Statement::Statement(Database& db, Transaction& tr, std::string path)
    : db_(db), tr_(tr), path_(std::move(path)), lines_(*this), impl_(std::make_unique<Impl>()) {
  db_.attach(this);
}

Statement::~Statement() {
  forget();
  db_.detach(this);
}

void Statement::fail(const ISC_STATUS* status) const { throw composeError(*db_.api_, path_, status); }

// Lets go of the server's statement and ignores any error, since it runs during closing and
// destruction. The text and the parameter slots remain, so a later ExecQuery prepares the
// statement afresh.
void Statement::forget() {
  if (impl_->handle && db_.Connected()) {
    ISC_STATUS_ARRAY st = {};
    db_.api_->dsql_free_statement(st, &impl_->handle, DSQL_drop);
  }
  impl_->handle = 0;
  impl_->prepared = false;
  open_ = false;
  eof_ = true;
}

void Statement::Lines::Clear() {
  if (owner_.Open()) throw DatabaseError("Can't change sql text because " + owner_.path_ + " dataset open.", 0);
  items_.clear();
  // The slots are rebuilt from the new text, so values set before a change of text are lost. Set
  // parameters after the last Add.
  owner_.unprepare();
}

void Statement::Lines::Add(std::string line) {
  if (owner_.Open()) throw DatabaseError("Can't change sql text because " + owner_.path_ + " dataset open.", 0);
  items_.push_back(std::move(line));
  owner_.unprepare();
}

std::string Statement::Lines::Text() const {
  std::string text;
  // Every line gets its own line end, so a "--" comment does not swallow the line after it.
  for (const std::string& l : items_) text += l + "\r\n";
  return text;
}

// Marks the text as not yet prepared but keeps the server handle, which prepare uses again. The
// scan is run only for its count; each slot starts as null.
void Statement::unprepare() {
  impl_->prepared = false;
  std::size_t count = 0;
  replacePlaceholders(lines_.Text(), count);
  impl_->placeholders = count;
  impl_->params.clear();
  for (std::size_t i = 0; i < count; ++i) impl_->params.push_back(std::make_shared<Param::Value>());
}

std::size_t Statement::ParamCount() { return impl_->placeholders; }

// Positions count from 0 in the order in which the placeholders stand in the text.
Statement::Param Statement::Params(std::size_t index) {
  if (index >= impl_->params.size())
    throw Error(path_ + ": Parameter index " + std::to_string(index) + " out of range");
  return Param(impl_->params[index]);
}

void Statement::Param::AsDate(std::chrono::sys_seconds when) {
  // Rounds down to the start of the day rather than towards zero, so moments before 1970 also fall
  // on their own day. The time of day is dropped.
  AsDate(std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(when)));
}

void Statement::Param::AsDate(std::chrono::year_month_day day) {
  // Refuses dates that do not exist, such as 30 February, before they are turned into a day
  // number.
  if (!day.ok()) throw Error("Invalid date");
  v_->kind = Value::Kind::Date;
  v_->timestamp.timestamp_date = toIscDate(day);
  v_->timestamp.timestamp_time = 0;
}

void Statement::Param::AsInteger(std::int32_t value) {
  v_->kind = Value::Kind::Integer;
  v_->integer = value;
}

void Statement::Param::AsString(std::string value) {
  v_->kind = Value::Kind::Text;
  v_->text = utf8ToAnsi(value);
  // The descriptor holds the length in a signed short, so 32767 is the limit, counted in bytes
  // after conversion to the ANSI code page.
  if (v_->text.size() > static_cast<std::size_t>(std::numeric_limits<short>::max()))
    throw Error("Parameter value too long");
}

void Statement::Param::Clear() { v_->kind = Value::Kind::Null; }

// Allocates a handle if there is none, prepares the text, then has the library describe columns
// and parameters, asks for the statement type and binds a buffer to every column. It needs an
// active transaction, which ExecQuery checks first.
void Statement::prepare() {
  Impl& m = *impl_;
  ISC_STATUS_ARRAY st = {};
  const ClientApi& api = *db_.api_;
  if (!m.handle) {
    Busy busy;
    api.dsql_alloc_statement2(st, &db_.handle_, &m.handle);
    if (failed(st)) {
      m.handle = 0;
      fail(st);
    }
  }
  std::size_t count = 0;
  const std::string text = utf8ToAnsi(replacePlaceholders(lines_.Text(), count));
  // The length is passed to the library as an unsigned short.
  if (text.size() > 0xFFFF) throw Error(path_ + ": Statement text too long");
  // Room for 20 columns covers the common case in one call. With 25 columns the library reports
  // sqld 25 against sqln 20, and the block is enlarged and described a second time.
  m.out.resize(20);
  {
    Busy busy;
    api.dsql_prepare(st, &tr_.handle_, &m.handle, static_cast<unsigned short>(text.size()), text.c_str(),
                     static_cast<unsigned short>(db_.SQLDialect), m.out.da());
  }
  if (failed(st)) fail(st);
  if (m.out.da()->sqld > m.out.da()->sqln) {
    // Copied out first, because resize clears the block that holds it.
    const short n = m.out.da()->sqld;
    m.out.resize(n);
    Busy busy;
    api.dsql_describe(st, &m.handle, static_cast<unsigned short>(db_.SQLDialect), m.out.da());
    if (failed(st)) fail(st);
  }
  m.in.resize(10);
  {
    Busy busy;
    api.dsql_describe_bind(st, &m.handle, static_cast<unsigned short>(db_.SQLDialect), m.in.da());
  }
  if (failed(st)) fail(st);
  if (m.in.da()->sqld > m.in.da()->sqln) {
    const short n = m.in.da()->sqld;
    m.in.resize(n);
    Busy busy;
    api.dsql_describe_bind(st, &m.handle, static_cast<unsigned short>(db_.SQLDialect), m.in.da());
    if (failed(st)) fail(st);
  }

  const char item = isc_info_sql_stmt_type;
  char info[16] = {};
  {
    Busy busy;
    api.dsql_sql_info(st, &m.handle, 1, &item, sizeof info, info);
  }
  if (failed(st)) fail(st);
  m.type = 0;
  // The reply is the item's code, a two-byte length and the number itself. The type stays 0 if the
  // reply has another form, and such a statement is not treated as a select.
  if (info[0] == isc_info_sql_stmt_type) {
    const short len = static_cast<short>(api.vax_integer(info + 1, 2));
    if (len > 0 && len <= 4) m.type = static_cast<int>(api.vax_integer(info + 3, len));
  }

  XSQLDA* out = m.out.da();
  // The outer vectors get their final size before any address is taken, so the pointers stored in
  // the loop stay valid.
  m.outData.assign(static_cast<std::size_t>(out->sqld), {});
  m.outNull.assign(static_cast<std::size_t>(out->sqld), 0);
  for (short i = 0; i < out->sqld; ++i) {
    XSQLVAR& v = out->sqlvar[i];
    std::size_t size = static_cast<std::size_t>(v.sqllen);
    // A varying column carries a two-byte length before its text, which sqllen leaves out: a
    // length of 10 needs 12 bytes.
    if ((v.sqltype & ~1) == SQL_VARYING) size += 2;
    m.outData[static_cast<std::size_t>(i)].assign(std::max<std::size_t>(size, 8), 0);
    v.sqldata = m.outData[static_cast<std::size_t>(i)].data();
    v.sqlind = &m.outNull[static_cast<std::size_t>(i)];
  }
  // Set only after every step has worked, so a failure on the way makes the next ExecQuery prepare
  // again.
  m.prepared = true;
}

void Statement::ExecQuery() {
  if (!db_.Connected()) throw DatabaseError(db_.path() + ": Cannot perform operation -- DB is not open.", 0);
  tr_.requireActive();
  // Ends the cursor of an earlier run first. The prepared statement survives this, so repeated
  // runs with new parameter values skip prepare.
  if (Open()) Close();
  Impl& m = *impl_;
  if (!m.prepared) prepare();
  const ClientApi& api = *db_.api_;

  XSQLDA* in = m.in.da();
  // The server's count is compared with the slots found in the text. A bare "?" written in the
  // text, for example, is counted by the server but has no slot.
  if (static_cast<std::size_t>(in->sqld) != m.params.size())
    throw Error(path_ + ": The statement has " + std::to_string(in->sqld) + " parameters, but its text names " +
                std::to_string(m.params.size()));
  m.inNull.assign(static_cast<std::size_t>(in->sqld), 0);
  for (short i = 0; i < in->sqld; ++i) {
    XSQLVAR& v = in->sqlvar[i];
    Param::Value& p = *m.params[static_cast<std::size_t>(i)];
    short& ind = m.inNull[static_cast<std::size_t>(i)];
    v.sqlind = &ind;
    // Values are passed unscaled whatever the column's scale, and the server converts them.
    v.sqlscale = 0;
    switch (p.kind) {
      case Param::Value::Kind::Null:
        // The lowest bit of the type says that the indicator is to be read; with it set, -1 there
        // means null.
        v.sqltype = static_cast<short>(v.sqltype | 1);
        ind = -1;
        break;
      case Param::Value::Kind::Date:
        // The descriptor is changed to the type of the value supplied, not that of the column,
        // which leaves the conversion to the server.
        v.sqltype = SQL_TIMESTAMP | 1;
        v.sqlsubtype = 0;
        v.sqllen = sizeof(ISC_TIMESTAMP);
        v.sqldata = reinterpret_cast<char*>(&p.timestamp);
        break;
      case Param::Value::Kind::Integer:
        v.sqltype = SQL_LONG | 1;
        v.sqlsubtype = 0;
        v.sqllen = sizeof(ISC_LONG);
        v.sqldata = reinterpret_cast<char*>(&p.integer);
        break;
      case Param::Value::Kind::Text:
        v.sqltype = SQL_TEXT | 1;
        v.sqlsubtype = 0;
        v.sqllen = static_cast<short>(p.text.size());
        v.sqldata = p.text.data();
        break;
    }
  }

  ISC_STATUS_ARRAY st = {};
  {
    Busy busy;
    api.dsql_execute(st, &tr_.handle_, &m.handle, static_cast<unsigned short>(db_.SQLDialect),
                     in->sqld > 0 ? in : nullptr);
  }
  if (failed(st)) fail(st);
  const bool select = m.type == isc_info_sql_stmt_select || m.type == isc_info_sql_stmt_select_for_upd;
  if (select && m.out.da()->sqld > 0) {
    open_ = true;
    eof_ = false;
    // Fetches the first row at once, so Eof tells right after ExecQuery whether the result is
    // empty, and Fields can be read without a call to Next.
    Next();
  }
}

void Statement::Next() {
  if (Eof()) return;
  ISC_STATUS_ARRAY st = {};
  ISC_STATUS r;
  {
    Busy busy;
    r = db_.api_->dsql_fetch(st, &impl_->handle, static_cast<unsigned short>(db_.SQLDialect), impl_->out.da());
  }
  // 100 is the fetch's answer for the end of the rows, not an error. The cursor remains open until
  // Close.
  if (r == 100) {
    eof_ = true;
    return;
  }
  if (failed(st)) fail(st);
}

void Statement::Close() {
  if (!open_) return;
  // The flags change before the library is called, so the statement counts as closed even if that
  // call fails.
  open_ = false;
  eof_ = true;
  if (!db_.Connected() || !impl_->handle) return;
  ISC_STATUS_ARRAY st = {};
  {
    Busy busy;
    // DSQL_close ends the cursor only, while the DSQL_drop in forget discards the whole statement.
    db_.api_->dsql_free_statement(st, &impl_->handle, DSQL_close);
  }
  if (failed(st)) fail(st);
}

std::size_t Statement::FieldCount() const {
  return impl_->prepared ? static_cast<std::size_t>(impl_->out.da()->sqld) : 0;
}

Statement::Field Statement::Fields(std::size_t index) const {
  if (index >= FieldCount()) throw Error(path_ + ": Field index " + std::to_string(index) + " out of range");
  return Field(*this, index);
}

// Asks the server for its record counts and picks the one that fits the statement type. Without a
// prepared statement or a connection the answer is 0.
std::int64_t Statement::RowsAffected() {
  Impl& m = *impl_;
  if (!m.handle || !m.prepared || !db_.Connected()) return 0;
  const char item = isc_info_sql_records;
  char buf[128] = {};
  ISC_STATUS_ARRAY st = {};
  {
    Busy busy;
    db_.api_->dsql_sql_info(st, &m.handle, 1, &item, sizeof buf, buf);
  }
  if (failed(st)) fail(st);
  if (buf[0] != isc_info_sql_records) return 0;
  const ClientApi& api = *db_.api_;
  std::int64_t select = 0, insert = 0, update = 0, del = 0;
  // Skips the item code and the two-byte total length. What follows are entries of a code, a
  // two-byte length and a number: a length of 4 with the bytes 3, 0, 0, 0 is a count of 3.
  const char* p = buf + 3;
  const char* end = buf + sizeof buf;
  while (p < end && *p != isc_info_end) {
    const char code = *p++;
    if (end - p < 2) break;
    const short len = static_cast<short>(api.vax_integer(p, 2));
    p += 2;
    // Stops at an entry that claims more bytes than the buffer has left, keeping the counts read
    // so far.
    if (len < 0 || len > end - p) break;
    const std::int64_t value = api.vax_integer(p, len);
    p += len;
    switch (code) {
      case isc_info_req_select_count: select = value; break;
      case isc_info_req_insert_count: insert = value; break;
      case isc_info_req_update_count: update = value; break;
      case isc_info_req_delete_count: del = value; break;
      default: break;
    }
  }
  switch (m.type) {
    case isc_info_sql_stmt_insert: return insert;
    case isc_info_sql_stmt_delete: return del;
    case isc_info_sql_stmt_update: return update;
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd: return select;
    // Statements of other types may do several kinds of work, so their counts are added up.
    default: return select + insert + update + del;
  }
}

bool Statement::Field::IsNull() const {
  const XSQLVAR& v = s_.impl_->out.da()->sqlvar[i_];
  // Past the last row every field counts as null, so AsInteger gives 0 and AsString an empty text.
  // The indicator matters only if the type's lowest bit marks the column as nullable.
  return s_.Eof() || ((v.sqltype & 1) && *v.sqlind < 0);
}

std::int32_t Statement::Field::AsInteger() const {
  if (IsNull()) return 0;
  const XSQLVAR& v = s_.impl_->out.da()->sqlvar[i_];
  const short scale = v.sqlscale;
  auto scaled = [&](std::int64_t raw) -> std::int32_t {
    if (scale == 0) {
      // Every row of a list passes here: the text is made only for the error.
      if (raw >= std::numeric_limits<std::int32_t>::min() && raw <= std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(raw);
      return checkedInt32(static_cast<long double>(raw), std::to_string(raw));
    }
    // Applies the power of ten and rounds to the nearest whole number: 12345 with scale -2 is
    // 123.45 and gives 123. The exact decimal text goes into the error message.
    return checkedInt32(static_cast<long double>(raw) * std::pow(10.0L, scale), scaledText(raw, scale));
  };
  switch (v.sqltype & ~1) {
    // Copied out byte by byte, as the buffer is a plain char array and not an object of this type.
    case SQL_SHORT: { ISC_SHORT x; std::memcpy(&x, v.sqldata, sizeof x); return scaled(x); }
    case SQL_LONG: { ISC_LONG x; std::memcpy(&x, v.sqldata, sizeof x); return scaled(x); }
    case SQL_INT64: { ISC_INT64 x; std::memcpy(&x, v.sqldata, sizeof x); return scaled(x); }
    case SQL_FLOAT: { float x; std::memcpy(&x, v.sqldata, sizeof x); return checkedInt32(x, std::to_string(x)); }
    case SQL_DOUBLE: { double x; std::memcpy(&x, v.sqldata, sizeof x); return checkedInt32(x, std::to_string(x)); }
    case SQL_BOOLEAN: return v.sqldata[0] ? 1 : 0;
    case SQL_TEXT:
    case SQL_VARYING: {
      std::string text = AsString();
      std::string t = trimControls(text);
      std::int64_t value = 0;
      const char* b = t.data();
      const char* e = t.data() + t.size();
      // from_chars does not accept a leading plus sign, so it is skipped by hand.
      if (b != e && *b == '+') ++b;
      const auto [ptr, ec] = std::from_chars(b, e, value);
      // The whole text has to be used up: "42  " is trimmed and read as 42, while "42a" and a
      // blank text are errors.
      if (t.empty() || ec != std::errc() || ptr != e) throw Error("'" + text + "' is not a valid integer value");
      return checkedInt32(static_cast<long double>(value), t);
    }
    default:
      throw Error(s_.path_ + ": Field " + std::to_string(i_) + " cannot be read as an integer");
  }
}

std::string Statement::Field::AsString() const {
  if (IsNull()) return {};
  const XSQLVAR& v = s_.impl_->out.da()->sqlvar[i_];
  // Character set ids 3 and 4 are UNICODE_FSS and UTF8; the rest is single-byte text.
  const int charset = v.sqlsubtype & 0xFF;
  // Unicode columns are returned as they came; other text is converted from the ANSI code page, so
  // that callers get UTF-8.
  auto decode = [&](std::string_view bytes) {
    return (charset == 3 || charset == 4) ? std::string(bytes) : ansiToUtf8(bytes);
  };
  switch (v.sqltype & ~1) {
    case SQL_TEXT: return decode(std::string_view(v.sqldata, static_cast<std::size_t>(v.sqllen)));
    case SQL_VARYING: {
      ISC_USHORT len;
      std::memcpy(&len, v.sqldata, sizeof len);
      // The length comes from the row itself; capping it at the declared size keeps the view
      // inside the buffer.
      len = std::min<ISC_USHORT>(len, static_cast<ISC_USHORT>(v.sqllen));
      return decode(std::string_view(v.sqldata + 2, len));
    }
    case SQL_SHORT: { ISC_SHORT x; std::memcpy(&x, v.sqldata, sizeof x); return scaledText(x, v.sqlscale); }
    case SQL_LONG: { ISC_LONG x; std::memcpy(&x, v.sqldata, sizeof x); return scaledText(x, v.sqlscale); }
    case SQL_INT64: { ISC_INT64 x; std::memcpy(&x, v.sqldata, sizeof x); return scaledText(x, v.sqlscale); }
    case SQL_FLOAT: { float x; std::memcpy(&x, v.sqldata, sizeof x); return std::to_string(x); }
    case SQL_DOUBLE: { double x; std::memcpy(&x, v.sqldata, sizeof x); return std::to_string(x); }
    case SQL_BOOLEAN: return v.sqldata[0] ? "True" : "False";
    case SQL_TYPE_DATE: { ISC_DATE d; std::memcpy(&d, v.sqldata, sizeof d); return dateText(fromIscDate(d)); }
    case SQL_TYPE_TIME: { ISC_TIME t; std::memcpy(&t, v.sqldata, sizeof t); return timeText(t); }
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP ts;
      std::memcpy(&ts, v.sqldata, sizeof ts);
      return dateText(fromIscDate(ts.timestamp_date)) + " " + timeText(ts.timestamp_time);
    }
    default:
      throw Error(s_.path_ + ": Field " + std::to_string(i_) + " cannot be read as text");
  }
}

}  // namespace tornavel::db
