// The real client library with one call made to fail on demand: loaded by
// the database layer in its place (Database::LibraryName), it hands every
// call on to libfbclient.so.2, except the next call of a name a test armed
// with tornavel_fail_next, which is not made and fails as a refusal of the
// server's would, or with tornavel_cancel_next, which is not made and comes
// back as a call that a cancel reached. It counts the calls of each name
// and notes those made with errno not cleared. The database itself is the
// real one.
//
// A program a test starts finds it in place of libfbclient.so.2 through
// LD_LIBRARY_PATH (failingClientEnvironment), and is armed through its
// environment, since nothing can call into it from outside:
//   TORNAVEL_TEST_REAL_CLIENT  the real library's path, which it then loads
//   TORNAVEL_TEST_END_AT       NAME: its first call asks the program to end
//                              (SIGTERM), then is made
//   TORNAVEL_TEST_THROW_AT     NAME: its first call is not made, and throws
//                              what no part of the program expects

#include <dlfcn.h>
#include <ibase.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace {

// What the next call of a name does instead of reaching the server, and
// what the calls of each name found.
struct Armed {
  std::multimap<std::string, std::string> refusals;  // name, the error's text
  std::multiset<std::string> cancels;
  std::map<std::string, int> calls;
  std::set<std::string> errnoSet;  // names called with errno not cleared
};

std::mutex mutex;
Armed* armed = new Armed;

constexpr char kRefusal[] = "fallo provocado";

// Standing in for the real library, this one also meets the need its
// plugins (the Srp authentication) have of libfbclient.so.2, without the
// symbols they take from it: loaded global, the real one still gives them.
void* real() {
  static void* const handle = [] {
    const char* path = std::getenv("TORNAVEL_TEST_REAL_CLIENT");
    if (path && *path) return ::dlopen(path, RTLD_NOW | RTLD_GLOBAL);
    return ::dlopen("libfbclient.so.2", RTLD_NOW | RTLD_LOCAL);
  }();
  return handle;
}

// Thrown by the call TORNAVEL_TEST_THROW_AT names: no std::exception, so
// that no stage of the program takes it for its own failure.
struct Unforeseen {};

// The first call of the name `variable` holds, once.
bool firstCallNamedBy(const char* variable, const std::string& name) {
  static std::mutex firstMutex;
  static std::set<std::string> used;
  const char* named = std::getenv(variable);
  if (!named || name != named) return false;
  std::lock_guard<std::mutex> lock(firstMutex);
  return used.insert(variable).second;
}

template <class F>
F next(const char* name) {
  // Searching the real library's own handle finds its function and not the wrapper of the same
  // name, which would call itself without end.
  return reinterpret_cast<F>(::dlsym(real(), name));
}

enum class Fate { kMade, kRefused, kCancelled };

// Counts the call and notes the errno it was made with; says whether it is
// made, refused or cancelled. A refusal's text stays for the life of the
// process: the status points at it.
Fate take(const std::string& name, const char** text) {
  const int e = errno;
  if (firstCallNamedBy("TORNAVEL_TEST_THROW_AT", name)) throw Unforeseen{};
  if (firstCallNamedBy("TORNAVEL_TEST_END_AT", name)) {
    ::raise(SIGTERM);
    errno = e;  // the call is made as the program made it
  }
  std::lock_guard<std::mutex> lock(mutex);
  ++armed->calls[name];
  if (e != 0) armed->errnoSet.insert(name);
  if (const auto it = armed->cancels.find(name); it != armed->cancels.end()) {
    armed->cancels.erase(it);
    return Fate::kCancelled;
  }
  const auto it = armed->refusals.find(name);
  if (it == armed->refusals.end()) return Fate::kMade;
  static std::set<std::string>* texts = new std::set<std::string>;
  *text = texts->insert(it->second).first->c_str();
  armed->refusals.erase(it);
  return Fate::kRefused;
}

ISC_STATUS refuse(ISC_STATUS* st, const char* text) {
  st[0] = isc_arg_gds;
  st[1] = isc_random;
  st[2] = isc_arg_string;
  st[3] = reinterpret_cast<ISC_STATUS>(text);
  st[4] = isc_arg_end;
  return st[1];
}

// As a call under way that a cancel reached comes back; the library may
// leave any errno behind.
ISC_STATUS cancelled(ISC_STATUS* st) {
  st[0] = isc_arg_gds;
  st[1] = isc_cancelled;
  st[2] = isc_arg_end;
  errno = EINTR;
  return st[1];
}

// What the call comes back with when it is not made: a refusal or a
// cancel, as armed; nothing when it is made.
std::optional<ISC_STATUS> intercepted(const char* name, ISC_STATUS* st) {
  const char* text = nullptr;
  switch (take(name, &text)) {
    case Fate::kRefused:
      return refuse(st, text);
    case Fate::kCancelled:
      return cancelled(st);
    case Fate::kMade:
      break;
  }
  return std::nullopt;
}

}  // namespace

// Looks the real function up once, on the wrapper's first call. The type comes from the
// declaration in ibase.h, so the pointer has the right signature and calling convention.
#define REAL(name) static const auto real_##name = next<decltype(&::name)>(#name)

extern "C" {

__attribute__((visibility("default"))) void tornavel_fail_next(const char* name, const char* text) {
  std::lock_guard<std::mutex> lock(mutex);
  armed->refusals.emplace(name, text ? text : kRefusal);
}

__attribute__((visibility("default"))) void tornavel_cancel_next(const char* name) {
  std::lock_guard<std::mutex> lock(mutex);
  armed->cancels.insert(name);
}

__attribute__((visibility("default"))) int tornavel_calls(const char* name) {
  std::lock_guard<std::mutex> lock(mutex);
  const auto it = armed->calls.find(name);
  return it == armed->calls.end() ? 0 : it->second;
}

__attribute__((visibility("default"))) int tornavel_called_with_errno(const char* name) {
  std::lock_guard<std::mutex> lock(mutex);
  return armed->errnoSet.count(name) ? 1 : 0;
}

ISC_STATUS ISC_EXPORT isc_attach_database(ISC_STATUS* st, short n, const ISC_SCHAR* file, isc_db_handle* h, short m,
                                          const ISC_SCHAR* dpb) {
  REAL(isc_attach_database);
  if (const auto instead = intercepted("isc_attach_database", st)) return *instead;
  return real_isc_attach_database(st, n, file, h, m, dpb);
}

ISC_STATUS ISC_EXPORT isc_detach_database(ISC_STATUS* st, isc_db_handle* h) {
  REAL(isc_detach_database);
  if (const auto instead = intercepted("isc_detach_database", st)) return *instead;
  return real_isc_detach_database(st, h);
}

ISC_STATUS ISC_EXPORT isc_start_multiple(ISC_STATUS* st, isc_tr_handle* t, short n, void* teb) {
  REAL(isc_start_multiple);
  if (const auto instead = intercepted("isc_start_multiple", st)) return *instead;
  return real_isc_start_multiple(st, t, n, teb);
}

ISC_STATUS ISC_EXPORT isc_commit_transaction(ISC_STATUS* st, isc_tr_handle* t) {
  REAL(isc_commit_transaction);
  if (const auto instead = intercepted("isc_commit_transaction", st)) return *instead;
  return real_isc_commit_transaction(st, t);
}

ISC_STATUS ISC_EXPORT isc_rollback_transaction(ISC_STATUS* st, isc_tr_handle* t) {
  REAL(isc_rollback_transaction);
  if (const auto instead = intercepted("isc_rollback_transaction", st)) return *instead;
  return real_isc_rollback_transaction(st, t);
}

ISC_STATUS ISC_EXPORT isc_dsql_alloc_statement2(ISC_STATUS* st, isc_db_handle* h, isc_stmt_handle* s) {
  // Just passed on: take is not asked here, so arming this name fails nothing and the entry stays
  // in the set.
  REAL(isc_dsql_alloc_statement2);
  return real_isc_dsql_alloc_statement2(st, h, s);
}

ISC_STATUS ISC_EXPORT isc_dsql_prepare(ISC_STATUS* st, isc_tr_handle* t, isc_stmt_handle* s, unsigned short n,
                                       const ISC_SCHAR* sql, unsigned short d, XSQLDA* da) {
  REAL(isc_dsql_prepare);
  return real_isc_dsql_prepare(st, t, s, n, sql, d, da);
}

ISC_STATUS ISC_EXPORT isc_dsql_describe_bind(ISC_STATUS* st, isc_stmt_handle* s, unsigned short d, XSQLDA* da) {
  REAL(isc_dsql_describe_bind);
  return real_isc_dsql_describe_bind(st, s, d, da);
}

ISC_STATUS ISC_EXPORT isc_dsql_describe(ISC_STATUS* st, isc_stmt_handle* s, unsigned short d, XSQLDA* da) {
  REAL(isc_dsql_describe);
  return real_isc_dsql_describe(st, s, d, da);
}

ISC_STATUS ISC_EXPORT isc_dsql_execute(ISC_STATUS* st, isc_tr_handle* t, isc_stmt_handle* s, unsigned short d,
                                       const XSQLDA* da) {
  REAL(isc_dsql_execute);
  if (const auto instead = intercepted("isc_dsql_execute", st)) return *instead;
  return real_isc_dsql_execute(st, t, s, d, da);
}

ISC_STATUS ISC_EXPORT isc_dsql_fetch(ISC_STATUS* st, isc_stmt_handle* s, unsigned short d, const XSQLDA* da) {
  REAL(isc_dsql_fetch);
  const char* text = nullptr;
  if (take("isc_dsql_fetch", &text) == Fate::kRefused) return refuse(st, text);
  return real_isc_dsql_fetch(st, s, d, da);
}

// Armed as "isc_dsql_free_statement", only a drop fails; a close goes through.
ISC_STATUS ISC_EXPORT isc_dsql_free_statement(ISC_STATUS* st, isc_stmt_handle* s, unsigned short option) {
  REAL(isc_dsql_free_statement);
  if (option == DSQL_drop) {
    const char* text = nullptr;
    if (take("isc_dsql_free_statement", &text) == Fate::kRefused) return refuse(st, text);
  }
  return real_isc_dsql_free_statement(st, s, option);
}

ISC_STATUS ISC_EXPORT isc_dsql_sql_info(ISC_STATUS* st, isc_stmt_handle* s, short n, const ISC_SCHAR* items, short m,
                                        ISC_SCHAR* buffer) {
  REAL(isc_dsql_sql_info);
  return real_isc_dsql_sql_info(st, s, n, items, m, buffer);
}

ISC_LONG ISC_EXPORT isc_sqlcode(const ISC_STATUS* st) {
  REAL(isc_sqlcode);
  return real_isc_sqlcode(st);
}

void ISC_EXPORT isc_sql_interprete(short code, ISC_SCHAR* buffer, short n) {
  REAL(isc_sql_interprete);
  real_isc_sql_interprete(code, buffer, n);
}

ISC_LONG ISC_EXPORT fb_interpret(ISC_SCHAR* buffer, unsigned int n, const ISC_STATUS** vector) {
  // The real library also decodes the vectors that refuse fills, so a provoked failure is put into
  // words the same way as the server's own.
  REAL(fb_interpret);
  return real_fb_interpret(buffer, n, vector);
}

ISC_LONG ISC_EXPORT isc_vax_integer(const ISC_SCHAR* p, short n) {
  REAL(isc_vax_integer);
  return real_isc_vax_integer(p, n);
}

ISC_STATUS ISC_EXPORT fb_cancel_operation(ISC_STATUS* st, isc_db_handle* h, ISC_USHORT option) {
  REAL(fb_cancel_operation);
  const char* text = nullptr;
  take("fb_cancel_operation", &text);
  return real_fb_cancel_operation(st, h, option);
}

}  // extern "C"
