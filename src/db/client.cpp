#include "db/client.h"

#include <map>
#include <memory>
#include <mutex>

#include "db/database.h"
#include "db/errors.h"
#include "text/codepage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <dlfcn.h>
#endif

namespace tornavel::db {
namespace {

#ifdef _WIN32
std::string systemMessage(DWORD code) {
  wchar_t* buf = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text;
  if (n && buf) {
    text = wideToUtf8({buf, n});
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  }
  LocalFree(buf);
  return text;
}
#endif

struct Library {
  ClientApi api{};
#ifdef _WIN32
  HMODULE handle = nullptr;
  ~Library() {
    if (handle) FreeLibrary(handle);
  }
#else
  void* handle = nullptr;
  ~Library() {
    if (handle) ::dlclose(handle);
  }
#endif
};

// Throws the system error for a failed load; dlerror() has the only
// readable reason on Linux, and errno the number.
[[noreturn]] void failLoad() {
#ifdef _WIN32
  const DWORD code = GetLastError();
  std::string text = systemMessage(code);
  // A client library of the other architecture: the system's words do not
  // say which one the program needs.
  if (code == ERROR_BAD_EXE_FORMAT)
    text += sizeof(void*) == 4 ? "\r\nTornavel es un programa de 32 bits y necesita el cliente de Firebird "
                                 "(fbclient.dll) de 32 bits."
                               : "\r\nTornavel es un programa de 64 bits y necesita el cliente de Firebird "
                                 "(fbclient.dll) de 64 bits.";
  throw SystemError(static_cast<int>(code), text);
#else
  const int code = errno;
  const char* why = ::dlerror();
  throw SystemError(code, why ? why : "");
#endif
}

template <typename Fn>
void resolve(Library& lib, Fn& slot, const char* name, bool required = true) {
#ifdef _WIN32
  slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(lib.handle, name)));
#else
  ::dlerror();
  slot = reinterpret_cast<Fn>(::dlsym(lib.handle, name));
#endif
  if (!slot && required) {
#ifndef _WIN32
    errno = ENOSYS;  // dlsym leaves errno alone; say which kind of failure it was
#endif
    failLoad();
  }
}

}  // namespace

SystemError::SystemError(int code, const std::string& systemText)
    : Error("System Error.  Code: " + std::to_string(code) + ".\r\n" + systemText) {}

std::string clientLibraryFile(const std::string& libraryName) {
#ifdef _WIN32
  return libraryName;
#else
  if (libraryName == kDefaultLibraryName || libraryName.empty()) return "libfbclient.so.2";
  return libraryName;
#endif
}

const ClientApi& loadClient(const std::string& libraryName) {
  static std::mutex mutex;
  // Loaded libraries stay for the life of the process: fbclient keeps
  // threads and exit handlers of its own and must not be unmapped under them.
  static auto* const loaded = new std::map<std::string, Library*>;
  const std::string file = clientLibraryFile(libraryName);
  std::lock_guard lock(mutex);
  if (auto it = loaded->find(file); it != loaded->end()) return it->second->api;

  auto lib = std::make_unique<Library>();
#ifdef _WIN32
  lib->handle = LoadLibraryA(file.c_str());
#else
  errno = 0;
  lib->handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib->handle && errno == 0) errno = ENOENT;
#endif
  if (!lib->handle) failLoad();
  // A library missing an entry point is unusable and is unloaded again.
  ClientApi& a = lib->api;
  resolve(*lib, a.attach_database, "isc_attach_database");
  resolve(*lib, a.detach_database, "isc_detach_database");
  resolve(*lib, a.start_multiple, "isc_start_multiple");
  resolve(*lib, a.commit_transaction, "isc_commit_transaction");
  resolve(*lib, a.rollback_transaction, "isc_rollback_transaction");
  resolve(*lib, a.dsql_alloc_statement2, "isc_dsql_alloc_statement2");
  resolve(*lib, a.dsql_prepare, "isc_dsql_prepare");
  resolve(*lib, a.dsql_describe_bind, "isc_dsql_describe_bind");
  resolve(*lib, a.dsql_describe, "isc_dsql_describe");
  resolve(*lib, a.dsql_execute, "isc_dsql_execute");
  resolve(*lib, a.dsql_fetch, "isc_dsql_fetch");
  resolve(*lib, a.dsql_free_statement, "isc_dsql_free_statement");
  resolve(*lib, a.dsql_sql_info, "isc_dsql_sql_info");
  resolve(*lib, a.sqlcode, "isc_sqlcode");
  resolve(*lib, a.sql_interprete, "isc_sql_interprete");
  resolve(*lib, a.fb_interpret, "fb_interpret", false);
  resolve(*lib, a.isc_interprete, "isc_interprete", a.fb_interpret == nullptr);
  resolve(*lib, a.vax_integer, "isc_vax_integer");
  resolve(*lib, a.cancel_operation, "fb_cancel_operation", false);
  return loaded->emplace(file, lib.release()).first->second->api;
}

}  // namespace tornavel::db
