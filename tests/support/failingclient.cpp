// The real client library with one call made to fail on demand: loaded by
// the database layer in its place (Database::LibraryName), it hands every
// call on to libfbclient.so.2, except the next call of a name a test armed
// with tornavel_fail_next, which is not made and fails as a refusal of the
// server's would. The database itself is the real one.

#include <dlfcn.h>
#include <ibase.h>

#include <mutex>
#include <set>
#include <string>

namespace {

// Guards armed, which the test fills and the wrapped calls use up, possibly on different threads.
std::mutex mutex;
// A multiset, so arming a name twice fails two calls of it. It is never deleted, so calls made
// while the process exits can still look into it.
std::multiset<std::string>* armed = new std::multiset<std::string>;

void* real() {
  // RTLD_LOCAL keeps the real library's functions out of the global scope, since they have the
  // same names as the wrappers below.
  static void* const handle = ::dlopen("libfbclient.so.2", RTLD_NOW | RTLD_LOCAL);
  return handle;
}

template <class F>
F next(const char* name) {
  // Searching the real library's own handle finds its function and not the wrapper of the same
  // name, which would call itself without end.
  return reinterpret_cast<F>(::dlsym(real(), name));
}

// Uses up one arming of the name, if there is one, and tells the wrapper whether to refuse.
bool take(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex);
  const auto it = armed->find(name);
  if (it == armed->end()) return false;
  // Erasing by iterator removes a single entry; erasing by value would drop every arming of that
  // name.
  armed->erase(it);
  return true;
}

// Fills the status vector as the client library does for an error: the code isc_random, its text
// argument, then the end mark. The value returned is the code itself, which is not zero, so
// callers that test the result see a failure.
ISC_STATUS refuse(ISC_STATUS* st) {
  // Static because the vector holds just a pointer to the text, which is read after this function
  // has returned.
  static const char kText[] = "fallo provocado";
  st[0] = isc_arg_gds;
  st[1] = isc_random;
  st[2] = isc_arg_string;
  st[3] = reinterpret_cast<ISC_STATUS>(kText);
  st[4] = isc_arg_end;
  return st[1];
}

}  // namespace

// Looks the real function up once, on the wrapper's first call. The type comes from the
// declaration in ibase.h, so the pointer has the right signature and calling convention.
#define REAL(name) static const auto real_##name = next<decltype(&::name)>(#name)

extern "C" {

// Exported by its plain C name, so that failNextCall can find it with dlsym.
__attribute__((visibility("default"))) void tornavel_fail_next(const char* name) {
  std::lock_guard<std::mutex> lock(mutex);
  armed->insert(name);
}

ISC_STATUS ISC_EXPORT isc_attach_database(ISC_STATUS* st, short n, const ISC_SCHAR* file, isc_db_handle* h, short m,
                                          const ISC_SCHAR* dpb) {
  REAL(isc_attach_database);
  // Asked before the call is passed on, so a refused attach never reaches the server and leaves
  // the handle as it was.
  if (take("isc_attach_database")) return refuse(st);
  return real_isc_attach_database(st, n, file, h, m, dpb);
}

ISC_STATUS ISC_EXPORT isc_detach_database(ISC_STATUS* st, isc_db_handle* h) {
  REAL(isc_detach_database);
  if (take("isc_detach_database")) return refuse(st);
  return real_isc_detach_database(st, h);
}

ISC_STATUS ISC_EXPORT isc_start_multiple(ISC_STATUS* st, isc_tr_handle* t, short n, void* teb) {
  REAL(isc_start_multiple);
  if (take("isc_start_multiple")) return refuse(st);
  return real_isc_start_multiple(st, t, n, teb);
}

ISC_STATUS ISC_EXPORT isc_commit_transaction(ISC_STATUS* st, isc_tr_handle* t) {
  REAL(isc_commit_transaction);
  // The real commit has not run, so the transaction is still open and its handle still valid: the
  // caller can roll it back.
  if (take("isc_commit_transaction")) return refuse(st);
  return real_isc_commit_transaction(st, t);
}

ISC_STATUS ISC_EXPORT isc_rollback_transaction(ISC_STATUS* st, isc_tr_handle* t) {
  REAL(isc_rollback_transaction);
  if (take("isc_rollback_transaction")) return refuse(st);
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
  // The name is all that is matched: whichever statement is executed next is the one refused.
  if (take("isc_dsql_execute")) return refuse(st);
  return real_isc_dsql_execute(st, t, s, d, da);
}

ISC_STATUS ISC_EXPORT isc_dsql_fetch(ISC_STATUS* st, isc_stmt_handle* s, unsigned short d, const XSQLDA* da) {
  REAL(isc_dsql_fetch);
  return real_isc_dsql_fetch(st, s, d, da);
}

// Armed as "isc_dsql_free_statement", only a drop fails; a close goes through.
ISC_STATUS ISC_EXPORT isc_dsql_free_statement(ISC_STATUS* st, isc_stmt_handle* s, unsigned short option) {
  REAL(isc_dsql_free_statement);
  // The option is tested first, so a close does not use up the arming, which waits for the next
  // drop.
  if (option == DSQL_drop && take("isc_dsql_free_statement")) return refuse(st);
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
  return real_fb_cancel_operation(st, h, option);
}

}  // extern "C"
