/*
 * Runs one SQL statement through the Firebird client library and turns the bytes of its rows into
 * integers and UTF-8 text. Changing the text discards the preparation and the parameter values.
 * ExecQuery prepares when needed, binds the parameters, executes, and for a select fetches the
 * first row at once. Rows land in a single block laid out by bindColumns, and fields find their
 * values there by offset, so the same field can also read a row copied elsewhere. The Database and
 * Transaction are borrowed, and either may be destroyed before the statement.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "db/clientcall.h"
#include "db/client.h"
#include "db/clienttext.h"
#include "db/database.h"
#include "text/codepage.h"
#include "text/trim.h"

namespace tornavel::db {
namespace {

// Day zero of the client's date count, so 18 November 1858 is stored as 1 and 1 January 1970 as
// 40587.
constexpr std::chrono::sys_days kFirebirdEpoch = std::chrono::year{1858} / 11 / 17;

ISC_DATE toIscDate(std::chrono::year_month_day day) {
  return static_cast<ISC_DATE>((std::chrono::sys_days(day) - kFirebirdEpoch).count());
}

std::chrono::year_month_day fromIscDate(ISC_DATE d) {
  return std::chrono::year_month_day(kFirebirdEpoch + std::chrono::days(d));
}

// Placeholders ":name" become "?"; quoted text and comments are left alone.
// A column's value of type T where the client wrote it, which need not be
// aligned for T.
template <typename T>
T valueAt(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Names are dropped, so parameters go by position and a repeated name counts again: "a = :x or b =
// :x" becomes "a = ? or b = ?" with a count of 2. A colon with no name after it is copied as it
// is.
std::string replacePlaceholders(const std::string& text, std::size_t& count) {
  std::string out;
  out.reserve(text.size());
  count = 0;
  const std::size_t n = text.size();
  // The cast comes first because isalnum is undefined for negative values. Bytes from 0x80 up
  // count as name characters, so a UTF-8 name is taken whole.
  auto isName = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
  };
  for (std::size_t i = 0; i < n;) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      std::size_t j = i + 1;
      while (j < n) {
        if (text[j] == c) {
          // A doubled quote stands for one quote inside the literal, so 'it''s :x' is a single
          // piece and its :x is not a parameter.
          if (j + 1 < n && text[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // Steps past the closing quote; when there is none, j is already n and the rest of the text
      // is copied.
      j = std::min(n, j + 1);
      out.append(text, i, j - i);
      i = j;
    } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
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

// XSQLDA is a header followed by a variable number of column entries, hence the raw bytes. `sqln`
// is the number of entries there is room for, `sqld` the number the client described.
struct SqlDa {
  std::vector<char> storage;
  XSQLDA* da() { return reinterpret_cast<XSQLDA*>(storage.data()); }

  // Zeroes everything, so descriptions, data pointers and earlier results of da() are lost;
  // whoever resizes has to describe and bind again. At least one entry is kept.
  void resize(short n) {
    if (n < 1) n = 1;
    storage.assign(XSQLDA_LENGTH(n), 0);
    da()->version = SQLDA_VERSION1;
    da()->sqln = n;
  }
};

// When the client has more columns (or parameters) to describe than `da`
// has room for, `da` grows to hold them all and `describe` fills it again.
void fitDescription(SqlDa& da, const std::function<void(XSQLDA*)>& describe) {
  if (da.da()->sqld <= da.da()->sqln) return;
  // Copied first because resize wipes `sqld`. With room for 20 and 25 columns described, the area
  // grows to 25.
  const short n = da.da()->sqld;
  da.resize(n);
  describe(da.da());
}

// The prepared statement's type (isc_info_sql_stmt_*); 0 when the client
// does not say.
int statementType(const ClientApi& api, isc_db_handle attachment, isc_stmt_handle* handle, const std::string& path) {
  ISC_STATUS_ARRAY st = {};
  const char item = isc_info_sql_stmt_type;
  char info[16] = {};
  {
    const ClientCall call(&api, attachment);
    api.dsql_sql_info(st, handle, 1, &item, sizeof info, info);
  }
  if (failed(st)) throw composeError(api, path, st);
  // The answer is the item's code, a two-byte length, then the value in that many bytes, low byte
  // first; the value therefore starts at offset 3.
  if (info[0] != isc_info_sql_stmt_type) return 0;
  const short len = static_cast<short>(api.vax_integer(info + 1, 2));
  return len > 0 && len <= 4 ? static_cast<int>(api.vax_integer(info + 3, len)) : 0;
}

// Points each column of `out` at its place in a row laid out by `at` (its
// value) and `flags` (where the null flags begin).
void pointColumns(XSQLDA* out, char* row, const std::vector<std::size_t>& at, std::size_t flags) {
  for (std::size_t i = 0; i < at.size(); ++i) {
    out->sqlvar[i].sqldata = row + at[i];
    out->sqlvar[i].sqlind = reinterpret_cast<short*>(row + flags) + i;
  }
}

// Room for each column's value and null flag, where the client writes the
// fetched row: one block for the whole row, values first, each at a multiple
// of eight, then the flags, so that a row is kept as it stands with one copy
// (Statement::appendRow). The whole row takes a multiple of eight as well:
// rows kept one after another stay aligned as the first.
void bindColumns(XSQLDA* out, std::vector<char>& row, std::vector<std::size_t>& at, std::size_t& flags) {
  const auto columns = static_cast<std::size_t>(out->sqld);
  at.assign(columns, 0);
  std::size_t size = 0;
  for (std::size_t i = 0; i < columns; ++i) {
    const XSQLVAR& v = out->sqlvar[i];
    std::size_t len = static_cast<std::size_t>(v.sqllen);
    // The low bit of `sqltype` only says that the column may be null, so it is masked off. A
    // VARCHAR is preceded by a two-byte length that `sqllen` leaves out.
    if ((v.sqltype & ~1) == SQL_VARYING) len += 2;
    at[i] = size;
    size += (std::max<std::size_t>(len, 8) + 7) / 8 * 8;
  }
  flags = size;
  row.assign((size + columns * sizeof(short) + 7) / 8 * 8, 0);
  pointColumns(out, row.data(), at, flags);
}

std::int32_t checkedInt32(long double v, const std::string& shown) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too. Halves
  // round away from zero: 2.5 gives 3.
  if (!(v >= std::numeric_limits<std::int32_t>::min() - 0.5L && v < std::numeric_limits<std::int32_t>::max() + 0.5L))
    throw Error("Value " + shown + " is out of the range of an integer");
  return static_cast<std::int32_t>(std::llroundl(v));
}

// A negative scale is the number of decimals: 5 at scale -2 is padded to "005" and split into
// "0.05", and -1234 gives "-12.34". A positive scale adds zeros, so 7 at scale 2 is "700".
std::string scaledText(std::int64_t v, short scale) {
  if (scale >= 0) {
    std::string s = std::to_string(v);
    if (v != 0) s.append(static_cast<std::size_t>(scale), '0');
    return s;
  }
  const bool neg = v < 0;
  // Negated as unsigned, because the lowest 64-bit value has no positive counterpart in the signed
  // type.
  const std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  std::string digits = std::to_string(mag);
  const auto places = static_cast<std::size_t>(-scale);
  if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
  // Made by appending, the sign, the whole part, the point and the
  // fraction: a text inserted into a string, "." or a literal + the digits,
  // is where GCC 12 at -O2 warns falsely (-Wrestrict, GCC bug 105329).
  const std::size_t point = digits.size() - places;
  std::string text(neg ? "-" : "");
  return text.append(digits, 0, point).append(".").append(digits, point);
}

// Appended, as in scaledText: a literal + a string is inserted, and there
// GCC 12 at -O2 warns falsely (-Wrestrict, GCC bug 105329).
std::string two(unsigned v) {
  std::string text(v < 10 ? "0" : "");
  return text.append(std::to_string(v));
}

std::string dateText(std::chrono::year_month_day d) {
  return two(static_cast<unsigned>(d.day())) + "/" + two(static_cast<unsigned>(d.month())) + "/" +
         std::to_string(static_cast<int>(d.year()));
}

std::string timeText(ISC_TIME t) {
  // Times count ten-thousandths of a second, and the fraction is dropped: 452961234 is 45296
  // seconds, shown as 12:34:56.
  const unsigned secs = t / 10000;
  return two(secs / 3600) + ":" + two(secs / 60 % 60) + ":" + two(secs % 60);
}

}  // namespace

// Shared between the statement and the Param objects it hands out, so a value set through a Param
// is what the next execution sends. Until set, it is null.
struct Statement::Param::Value {
  enum class Kind { Null, Date } kind = Kind::Null;
  ISC_TIMESTAMP timestamp{};
};

struct Statement::Impl {
  isc_stmt_handle* handle = nullptr;  // a cell of the attachment (Database::takeCell)
  bool prepared = false;
  int type = 0;  // isc_info_sql_stmt_*
  SqlDa in, out;
  std::vector<char> row;        // where the client writes each fetched row (bindColumns)
  std::vector<std::size_t> at;  // each column's value in a row
  std::size_t flags = 0;        // where a row's null flags begin
  // The input null flags, one for each parameter; the client reads them through pointers during
  // the execution.
  std::vector<short> inNull;
  std::size_t placeholders = 0;
  std::vector<std::shared_ptr<Param::Value>> params;
};

// The database keeps a plain pointer to this statement, which the destructor takes back by
// detaching.
Statement::Statement(Database& db, Transaction& tr, std::string path)
    : db_(&db), tr_(&tr), path_(std::move(path)), lines_(*this), impl_(std::make_unique<Impl>()) {
  db_->attach(this);
}

Statement::~Statement() {
  if (!db_) return;  // the connection went first and took the handle with it
  forget();
  db_->detach(this);
}

void Statement::connectionGone() const { throw Error(byOwner(path_, ": ") + "the connection object no longer exists"); }

Transaction& Statement::tr() const {
  // A transaction that is destroyed first clears this pointer in its statements.
  if (!tr_) throw Error(byOwner(path_, ": ") + "the transaction object no longer exists");
  return *tr_;
}

void Statement::fail(const ISC_STATUS* status) const { throw composeError(*db().api_, path_, status); }

// Only a drop that succeeds gives the cell back; after one that failed the
// library still holds its address, and the cell stays lent until the
// attachment is gone.
void Statement::forget() {
  if (isc_stmt_handle* cell = impl_->handle) {
    // Without a live statement on an open connection there is nothing to drop, and the cell goes
    // straight back. The text and the parameter values stay, so the statement can be prepared
    // again.
    if (*cell && db_->Connected()) {
      ISC_STATUS_ARRAY st = {};
      {
        const ClientCall call(db_->api_, db_->handle_);
        db_->api_->dsql_free_statement(st, cell, DSQL_drop);
      }
      if (!failed(st)) db_->returnCell(cell);
    } else {
      db_->returnCell(cell);
    }
  }
  impl_->handle = nullptr;
  impl_->prepared = false;
  open_ = false;
  eof_ = true;
}

void Statement::Lines::Clear() {
  if (owner_.Open())
    throw DatabaseError("Can't change sql text because " + byOwner(owner_.path_, " ") + "dataset open.", 0);
  items_.clear();
  owner_.unprepare();
}

void Statement::Lines::Add(std::string line) {
  if (owner_.Open())
    throw DatabaseError("Can't change sql text because " + byOwner(owner_.path_, " ") + "dataset open.", 0);
  items_.push_back(std::move(line));
  owner_.unprepare();
}

// Every line, the last one included, ends in a line break, so a "--" comment on one line cannot
// swallow the next.
std::string Statement::Lines::Text() const {
  std::string text;
  for (const std::string& l : items_) text += l + "\r\n";
  return text;
}

// Runs after each change of the text and replaces all parameter values with nulls, so parameters
// are to be set after the last Add. A Param obtained earlier keeps its old value alive but no
// longer reaches the statement. The handle is kept for the next prepare.
void Statement::unprepare() {
  impl_->prepared = false;
  std::size_t count = 0;
  replacePlaceholders(lines_.Text(), count);
  impl_->placeholders = count;
  impl_->params.clear();
  for (std::size_t i = 0; i < count; ++i) impl_->params.push_back(std::make_shared<Param::Value>());
}

std::size_t Statement::ParamCount() { return impl_->placeholders; }

// Indexes start at 0 and follow the placeholders' order in the text, each occurrence of a repeated
// name having its own.
Statement::Param Statement::Params(std::size_t index) {
  if (index >= impl_->params.size())
    throw Error(byOwner(path_, ": ") + "Parameter index " + std::to_string(index) + " out of range");
  return Param(impl_->params[index]);
}

void Statement::Param::AsDate(std::chrono::sys_seconds when) {
  // The time of day is dropped. Rounding down, not towards zero, keeps moments before 1970 on
  // their own day: 31 December 1969 23:00 stays the 31st.
  AsDate(std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(when)));
}

void Statement::Param::AsDate(std::chrono::year_month_day day) {
  if (!day.ok()) throw Error("Invalid date");
  v_->kind = Value::Kind::Date;
  v_->timestamp.timestamp_date = toIscDate(day);
  v_->timestamp.timestamp_time = 0;
}

// The handle is allocated once and reused for later texts. `prepared` is set last, so after a
// failure at any step the next ExecQuery starts the preparation again.
void Statement::prepare() {
  Impl& m = *impl_;
  ISC_STATUS_ARRAY st = {};
  const ClientApi& api = *db().api_;
  const auto dialect = static_cast<unsigned short>(db().SQLDialect);
  const auto check = [&] {
    if (failed(st)) fail(st);
  };
  if (!m.handle) {
    isc_stmt_handle* cell = db().takeCell();
    {
      const ClientCall call(db().api_, db().handle_);
      api.dsql_alloc_statement2(st, &db().handle_, cell);
    }
    if (failed(st)) {
      // Nothing was allocated, so the cell is handed back before the error is thrown; otherwise it
      // would stay lent.
      db().returnCell(cell);
      fail(st);
    }
    m.handle = cell;
  }
  std::size_t count = 0;
  const std::string text = utf8ToAnsi(replacePlaceholders(lines_.Text(), count));
  // Measured after the conversion, since the client takes the length in bytes as a 16-bit number:
  // 65535 is the most that fits.
  if (text.size() > 0xFFFF) throw Error(byOwner(path_, ": ") + "Statement text too long");
  // A first guess: up to 20 columns are described by the prepare itself, and more cost a second
  // call.
  m.out.resize(20);
  {
    const ClientCall call(db().api_, db().handle_);
    api.dsql_prepare(st, &tr().handle_, m.handle, static_cast<unsigned short>(text.size()), text.c_str(), dialect,
                     m.out.da());
  }
  check();
  fitDescription(m.out, [&](XSQLDA* da) {
    const ClientCall call(db().api_, db().handle_);
    api.dsql_describe(st, m.handle, dialect, da);
    // Checked inside the callback, as fitDescription returns nothing and a failed description must
    // not be bound.
    check();
  });
  m.in.resize(10);
  {
    const ClientCall call(db().api_, db().handle_);
    api.dsql_describe_bind(st, m.handle, dialect, m.in.da());
  }
  check();
  fitDescription(m.in, [&](XSQLDA* da) {
    const ClientCall call(db().api_, db().handle_);
    api.dsql_describe_bind(st, m.handle, dialect, da);
    check();
  });
  m.type = statementType(api, db().handle_, m.handle, path_);
  // Has to follow the last resize of `out`, which would wipe the column pointers set here.
  bindColumns(m.out.da(), m.row, m.at, m.flags);
  m.prepared = true;
}

// Needs an open connection and an active transaction, and closes a result set left open by the
// previous run. A select has its first row already fetched on return, so Eof() tells at once
// whether it found anything.
void Statement::ExecQuery() {
  if (!db().Connected())
    throw DatabaseError(byOwner(db().path(), ": ") + "Cannot perform operation -- DB is not open.", 0);
  tr().requireActive();
  if (Open()) Close();
  Impl& m = *impl_;
  if (!m.prepared) prepare();
  const ClientApi& api = *db().api_;

  XSQLDA* in = m.in.da();
  // The server's count is compared with the one found by scanning the text, because the loop below
  // takes one value from `params` for each described parameter.
  if (static_cast<std::size_t>(in->sqld) != m.params.size())
    throw Error(byOwner(path_, ": ") + "The statement has " + std::to_string(in->sqld) +
                " parameters, but its text names " + std::to_string(m.params.size()));
  // Sized before the loop takes addresses into it: growing it later would leave the `sqlind`
  // pointers dangling.
  m.inNull.assign(static_cast<std::size_t>(in->sqld), 0);
  for (short i = 0; i < in->sqld; ++i) {
    XSQLVAR& v = in->sqlvar[i];
    Param::Value& p = *m.params[static_cast<std::size_t>(i)];
    short& ind = m.inNull[static_cast<std::size_t>(i)];
    v.sqlind = &ind;
    v.sqlscale = 0;
    switch (p.kind) {
      case Param::Value::Kind::Null:
        // The nullable bit makes the client look at the indicator, and -1 there means null; no
        // data is read.
        v.sqltype = static_cast<short>(v.sqltype | 1);
        ind = -1;
        break;
      case Param::Value::Kind::Date:
        // Sent as a timestamp whatever type the server described, which leaves the conversion to
        // the server. The indicator is still 0 from the assign above, meaning not null.
        v.sqltype = SQL_TIMESTAMP | 1;
        v.sqlsubtype = 0;
        v.sqllen = sizeof(ISC_TIMESTAMP);
        v.sqldata = reinterpret_cast<char*>(&p.timestamp);
        break;
    }
  }

  ISC_STATUS_ARRAY st = {};
  {
    const ClientCall call(db().api_, db().handle_);
    api.dsql_execute(st, &tr().handle_, m.handle, static_cast<unsigned short>(db().SQLDialect),
                     in->sqld > 0 ? in : nullptr);
  }
  if (failed(st)) fail(st);
  const bool select = m.type == isc_info_sql_stmt_select || m.type == isc_info_sql_stmt_select_for_upd;
  if (select && m.out.da()->sqld > 0) {
    // The flags are set before the first fetch because Next does nothing at Eof(). Statements
    // other than selects stay closed even when they describe output columns.
    open_ = true;
    eof_ = false;
    Next();
  }
}

// Overwrites the current row in place, so views obtained from it by Field::text no longer hold the
// old value. At the end the statement stays open until Close.
void Statement::Next() {
  if (Eof()) return;
  ISC_STATUS_ARRAY st = {};
  ISC_STATUS r;
  {
    const Database& d = db();
    const ClientCall call(d.api_, d.handle_);
    r = d.api_->dsql_fetch(st, impl_->handle, static_cast<unsigned short>(d.SQLDialect), impl_->out.da());
  }
  // 100 is the client's code for no more rows, not an error.
  if (r == 100) {
    eof_ = true;
    return;
  }
  if (failed(st)) fail(st);
}

// Fetches the next row into the caller's memory, which must have room for rowSize() bytes, and
// leaves the statement's own row as it was. Such a row is read through Field::of.
bool Statement::fetchInto(char* row) {
  if (Eof()) return false;
  Impl& m = *impl_;
  const Database& d = db();
  ISC_STATUS_ARRAY st = {};
  ISC_STATUS r;
  pointColumns(m.out.da(), row, m.at, m.flags);
  {
    const ClientCall call(d.api_, d.handle_);
    r = d.api_->dsql_fetch(st, m.handle, static_cast<unsigned short>(d.SQLDialect), m.out.da());
  }
  // Put back before anything returns or throws: fields work out their offsets as the distance of
  // these pointers from the start of the statement's own row.
  pointColumns(m.out.da(), m.row.data(), m.at, m.flags);
  if (r == 100) {
    eof_ = true;
    return false;
  }
  if (failed(st)) fail(st);
  return true;
}

void Statement::Close() {
  if (!open_) return;
  // Marked closed before the client is asked, so the statement counts as closed even if that call
  // fails. DSQL_close ends only the cursor; the preparation survives for the next ExecQuery.
  open_ = false;
  eof_ = true;
  if (!db().Connected() || !impl_->handle) return;
  ISC_STATUS_ARRAY st = {};
  {
    const ClientCall call(db().api_, db().handle_);
    db().api_->dsql_free_statement(st, impl_->handle, DSQL_close);
  }
  if (failed(st)) fail(st);
}

std::size_t Statement::FieldCount() const {
  // Before the first prepare `out` has no storage to read, hence the test.
  return impl_->prepared ? static_cast<std::size_t>(impl_->out.da()->sqld) : 0;
}

Statement::Field Statement::Fields(std::size_t index) const {
  if (index >= FieldCount())
    throw Error(byOwner(path_, ": ") + "Field index " + std::to_string(index) + " out of range");
  return Field(*this, index);
}

// Gives the count that matches the statement's type, or the sum of all four for other types, such
// as a procedure call. It is 0 when nothing is prepared or the connection is closed.
std::int64_t Statement::RowsAffected() {
  Impl& m = *impl_;
  if (!m.handle || !m.prepared || !db().Connected()) return 0;
  const char item = isc_info_sql_records;
  char buf[128] = {};
  ISC_STATUS_ARRAY st = {};
  {
    const ClientCall call(db().api_, db().handle_);
    db().api_->dsql_sql_info(st, m.handle, 1, &item, sizeof buf, buf);
  }
  if (failed(st)) fail(st);
  if (buf[0] != isc_info_sql_records) return 0;
  const ClientApi& api = *db().api_;
  std::int64_t select = 0, insert = 0, update = 0, del = 0;
  // Skips the item's code and the two-byte total length. Entries follow, each a code, a two-byte
  // length and a value: three updated rows come as the update code, 4 0, then 3 0 0 0.
  const char* p = buf + 3;
  const char* end = buf + sizeof buf;
  while (p < end && *p != isc_info_end) {
    const char code = *p++;
    if (end - p < 2) break;
    const short len = static_cast<short>(api.vax_integer(p, 2));
    p += 2;
    // A length that would run past the buffer ends the reading, and the counts found so far are
    // used.
    if (len < 0 || len > end - p) break;
    const std::int64_t value = api.vax_integer(p, len);
    p += len;
    switch (code) {
      case isc_info_req_select_count:
        select = value;
        break;
      case isc_info_req_insert_count:
        insert = value;
        break;
      case isc_info_req_update_count:
        update = value;
        break;
      case isc_info_req_delete_count:
        del = value;
        break;
      default:
        break;
    }
  }
  switch (m.type) {
    case isc_info_sql_stmt_insert:
      return insert;
    case isc_info_sql_stmt_delete:
      return del;
    case isc_info_sql_stmt_update:
      return update;
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
      return select;
    default:
      return select + insert + update + del;
  }
}

bool Statement::Field::IsNull() const {
  // A row kept by appendRow is read whatever the statement has gone on to.
  if (!kept_ && s_.Eof()) return true;
  const XSQLVAR& v = var();
  // A column that cannot be null has no meaningful flag.
  if (!(v.sqltype & 1)) return false;
  const char* live = reinterpret_cast<const char*>(v.sqlind);
  short flag;
  // For a kept row, the flag's distance from the start of the live row is applied to the copy.
  std::memcpy(&flag, kept_ ? kept_ + (live - s_.impl_->row.data()) : live, sizeof flag);
  return flag < 0;
}

// Null reads as 0, so a caller that must tell them apart asks IsNull first. Decimals are rounded:
// 1299 at scale -2 is 12.99 and gives 13.
std::int32_t Statement::Field::AsInteger() const {
  if (IsNull()) return 0;
  const XSQLVAR& v = var();
  const char* at = data();
  const short scale = v.sqlscale;
  auto scaled = [&](std::int64_t raw) -> std::int32_t {
    if (scale == 0) {
      // Every row of a list passes here: the text is made only for the error.
      if (raw >= std::numeric_limits<std::int32_t>::min() && raw <= std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(raw);
      return checkedInt32(static_cast<long double>(raw), std::to_string(raw));
    }
    return checkedInt32(static_cast<long double>(raw) * std::pow(10.0L, scale), scaledText(raw, scale));
  };
  switch (v.sqltype & ~1) {
    case SQL_SHORT:
      return scaled(valueAt<ISC_SHORT>(at));
    case SQL_LONG:
      return scaled(valueAt<ISC_LONG>(at));
    case SQL_INT64:
      return scaled(valueAt<ISC_INT64>(at));
    case SQL_FLOAT: {
      const auto x = valueAt<float>(at);
      return checkedInt32(x, std::to_string(x));
    }
    case SQL_DOUBLE: {
      const auto x = valueAt<double>(at);
      return checkedInt32(x, std::to_string(x));
    }
    case SQL_BOOLEAN:
      return at[0] ? 1 : 0;
    case SQL_TEXT:
    case SQL_VARYING: {
      std::string text = AsString();
      std::string t = trimControls(text);
      std::int64_t value = 0;
      const char* b = t.data();
      const char* e = t.data() + t.size();
      // from_chars does not accept a leading plus sign.
      if (b != e && *b == '+') ++b;
      const auto [ptr, ec] = std::from_chars(b, e, value);
      // The whole trimmed text has to be a number: "12a" stops short of the end and is refused, as
      // are an empty text and one too large for 64 bits.
      if (t.empty() || ec != std::errc() || ptr != e) throw Error("'" + text + "' is not a valid integer value");
      return checkedInt32(static_cast<long double>(value), t);
    }
    default:
      throw Error(byOwner(s_.path_, ": ") + "Field " + std::to_string(i_) + " cannot be read as an integer");
  }
}

namespace {

bool isText(const XSQLVAR& v) { return (v.sqltype & ~1) == SQL_TEXT || (v.sqltype & ~1) == SQL_VARYING; }

// A CHAR or VARCHAR value's bytes, `data` being where the row holds it.
std::string_view storedText(const XSQLVAR& v, const char* data) {
  if ((v.sqltype & ~1) == SQL_TEXT) return std::string_view(data, static_cast<std::size_t>(v.sqllen));
  ISC_USHORT len;
  std::memcpy(&len, data, sizeof len);
  return std::string_view(data + 2, std::min<ISC_USHORT>(len, static_cast<ISC_USHORT>(v.sqllen)));
}

// Character set ids 3 and 4 are UNICODE_FSS and UTF8; the rest is single-byte text.
bool isUnicode(const XSQLVAR& v) { return (v.sqlsubtype & 0xFF) == 3 || (v.sqlsubtype & 0xFF) == 4; }

// Text in the column's character set, appended to `out` in UTF-8.
void decodeText(const XSQLVAR& v, std::string_view bytes, std::string& out) {
  if (isUnicode(v))
    out.append(bytes);
  else
    ansiToUtf8(bytes, out);
}

}  // namespace

// Copies values and null flags together, so the copy can be read later through Field::of.
void Statement::appendRow(std::string& out) const { out.append(impl_->row.data(), impl_->row.size()); }

std::size_t Statement::rowSize() const { return impl_->row.size(); }

// The result only points into `row`, which must outlive it, and it still uses this statement's
// column descriptions, so the statement must not be prepared anew meanwhile.
Statement::Field Statement::Field::of(std::string_view row) const {
  if (row.size() != s_.rowSize()) throw Error(byOwner(s_.path_, ": ") + "a row kept from another statement");
  return Field(s_, i_, row.data());
}

const XSQLVAR& Statement::Field::var() const { return s_.impl_->out.da()->sqlvar[i_]; }

const char* Statement::Field::data() const {
  const XSQLVAR& v = var();
  return kept_ ? kept_ + (v.sqldata - s_.impl_->row.data()) : v.sqldata;
}

// Avoids a copy where it can: UTF-8 or plain ASCII text is returned as a view into the row, and
// anything else is built in `room`. The view lasts only while both stay unchanged.
std::string_view Statement::Field::text(std::string& room) const {
  if (IsNull()) return {};
  const XSQLVAR& v = var();
  if (!isText(v)) {
    room = AsString();
    return room;
  }
  const std::string_view bytes = storedText(v, data());
  if (isUnicode(v) || isAscii(bytes)) return bytes;
  room.clear();
  ansiToUtf8(bytes, room);
  return room;
}

// Null gives an empty string, the same as an empty text. Floating-point values carry six decimals,
// so 1.5 becomes "1.500000".
std::string Statement::Field::AsString() const {
  if (IsNull()) return {};
  const XSQLVAR& v = var();
  const char* at = data();
  if (isText(v)) {
    std::string out;
    decodeText(v, storedText(v, at), out);
    return out;
  }
  switch (v.sqltype & ~1) {
    case SQL_SHORT:
      return scaledText(valueAt<ISC_SHORT>(at), v.sqlscale);
    case SQL_LONG:
      return scaledText(valueAt<ISC_LONG>(at), v.sqlscale);
    case SQL_INT64:
      return scaledText(valueAt<ISC_INT64>(at), v.sqlscale);
    case SQL_FLOAT:
      return std::to_string(valueAt<float>(at));
    case SQL_DOUBLE:
      return std::to_string(valueAt<double>(at));
    case SQL_BOOLEAN:
      return at[0] ? "True" : "False";
    case SQL_TYPE_DATE:
      return dateText(fromIscDate(valueAt<ISC_DATE>(at)));
    case SQL_TYPE_TIME:
      return timeText(valueAt<ISC_TIME>(at));
    case SQL_TIMESTAMP: {
      const auto ts = valueAt<ISC_TIMESTAMP>(at);
      return dateText(fromIscDate(ts.timestamp_date)) + " " + timeText(ts.timestamp_time);
    }
    default:
      throw Error(byOwner(s_.path_, ": ") + "Field " + std::to_string(i_) + " cannot be read as text");
  }
}

}  // namespace tornavel::db
