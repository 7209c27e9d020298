/*
 * Turns a failed run into advice in Spanish for whoever administers the machine. Database failures
 * are told apart by their status codes, tested in a fixed order where the first match decides the
 * answer; settings failures by how far the search for the company got and which catalogue it
 * consulted. Both paths return plain sentences, or an empty list when there is nothing to advise,
 * and a last step puts the "ayuda: " heading on each. Nothing here keeps state between calls,
 * though the working folder and the existence of the Wine prefix are looked up at the moment of
 * asking.
 */
#include "cli/hints.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "settings/catalogue.h"
#include "settings/sondel.h"

namespace tornavel::cli {
namespace {

using db::StatusCode;

bool has(const std::vector<StatusCode>& status, std::int32_t code) {
  return std::any_of(status.begin(), status.end(), [&](const StatusCode& c) { return c.code == code; });
}

std::string firstText(const StatusCode& c) { return c.texts.empty() ? std::string() : c.texts.front(); }

// The embedded engine checks its lock folder with access() first of all, and
// names the folder in the code after the call's.
std::optional<std::string> unwritableLockFolder(const std::vector<StatusCode>& status) {
  // Writing the bound as i + 1 < size keeps status[i + 1] valid and, for an empty vector, avoids
  // the wrap-around that size() - 1 would give.
  for (std::size_t i = 0; i + 1 < status.size(); ++i) {
    const StatusCode& call = status[i];
    if (call.code != db::isc_sys_request_code || firstText(call) != "access") continue;
    // A missing system error becomes 0, which matches none of the three errno values below, so
    // such an entry is passed over.
    const int e = call.systemError.value_or(0);
    if (e != EACCES && e != EPERM && e != EROFS) continue;
    // With "access" and EACCES at index 1 and the random code at index 2, the result is the first
    // text of index 2. If another code follows, the search goes on.
    if (status[i + 1].code == db::isc_random_code) return firstText(status[i + 1]);
  }
  return std::nullopt;
}

// A clause without a capital or full stop, because both lock-folder hints append it after "o ".
constexpr const char* kLockFolderRemedy =
    "indique con FIREBIRD_LOCK una carpeta en la que pueda escribir, la misma para todos los programas que abran "
    "esta base de datos";

// In C++20 u8string() yields char8_t, which does not convert to std::string, so the bytes are
// copied one by one.
std::string utf8(const std::filesystem::path& p) {
  const std::u8string text = p.u8string();
  return std::string(text.begin(), text.end());
}

// The error_code overload does not throw when the current folder cannot be read; "." then stands
// in, so the hint can still be given.
std::string workingFolder() {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::string(".") : utf8(here);
}

// Texts are UTF-8 inside the program; a path made from a narrow string would
// be read in the ANSI code page on Windows.
std::filesystem::path pathOf(const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); }

// False also when the path cannot be examined, since the error is dropped rather than thrown.
bool isFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(pathOf(path), ec);
}

}  // namespace

std::vector<std::string> databaseHints(const std::vector<StatusCode>& status) {
  // Needed before front(), which is undefined on an empty vector.
  if (status.empty()) return {};
  const StatusCode& first = status.front();
  if (first.code == db::isc_deadlock_code || first.code == db::isc_lock_conflict_code)
    return {
        "otra sesión (Sondel, la ventana de Tornavel u otra ejecución de tornavel) está cambiando las mismas "
        "filas de la cola; no se cambió nada: vuelva a intentarlo cuando termine"};
  if (first.code == db::isc_login_code)
    return {
        "el servidor no aceptó al usuario SYSDBA con esa contraseña: compruebe la que recibe el programa "
        "(ISC_PASSWORD, el archivo de --contrasena-archivo o la que se escribe cuando la pide)"};
  // The first code says only that the network failed; the finer cause is searched for in the whole
  // status. Without a known cause the answer is empty, and the embedded engine's cases below are
  // not tried.
  if (first.code == db::isc_network_error_code) {
    const std::string host = firstText(first);
    if (has(status, db::isc_net_lookup_err_code) || has(status, db::isc_host_unknown_code))
      return {"no se encontró el servidor " + host +
              ": compruebe el nombre del servidor en el catálogo de conexiones de Microsip y que esta máquina "
              "pueda resolverlo"};
    if (has(status, db::isc_net_connect_err_code))
      return {"no se pudo conectar con el servidor de Firebird en " + host +
              ": compruebe que está en marcha, que escucha en el puerto que nombra el catálogo de conexiones de "
              "Microsip (el 3050 si no nombra ninguno) y que ningún cortafuegos lo impide"};
    return {};
  }
  if (has(status, db::isc_already_opened_code))
    return {
        "otro programa tiene abierto este archivo con el motor embebido de Firebird y otra configuración: "
        "ciérrelo y vuelva a intentarlo, o haga que los dos usen las mismas variables FIREBIRD y FIREBIRD_LOCK "
        "con un motor que comparta la base de datos (ServerMode = SuperClassic)",
        "la compañía de demostración se abre con las que fija scripts/demo: FIREBIRD=demo/engine/root y "
        "FIREBIRD_LOCK=demo/lock"};
  // Tried before the general lock-folder case because this one can name the folder.
  if (const std::optional<std::string> folder = unwritableLockFolder(status))
    return {"este usuario no puede escribir en la carpeta de bloqueo del motor embebido de Firebird, " + *folder +
            ": agréguelo al grupo dueño de la carpeta (firebird, en la del sistema) o " + kLockFolderRemedy};
  if (has(status, db::isc_lock_dir_access_code))
    return {
        "el motor embebido de Firebird no pudo crear su carpeta de bloqueo: compruebe que la carpeta que la "
        "contiene existe y que este usuario puede escribir en ella, o " +
        std::string(kLockFolderRemedy)};
  return {};
}

std::vector<std::string> settingsHints(const session::Company& company, const settings::Platform& platform) {
  using Reached = session::Company::Reached;
  if (company.reached == Reached::kNoSettingsFile)
    return {std::string("se buscaron ") + settings::kClientSettingsFile + " y " + settings::kServerSettingsFile +
            " en la carpeta " + workingFolder() + " y no hay ninguno; indique la carpeta de Sondel con --carpeta"};
  const settings::CatalogueLookup& c = company.catalogue;
  // Past this point the catalogue was consulted and gave no database path, which is what the hints
  // below explain.
  if (company.reached != Reached::kLookedUp || c.databasePath) return {};

  std::vector<std::string> hints;
  const std::string prefix = platform.winePrefix();
  const std::string registry = "la conexión se buscó en la clave del registro HKEY_LOCAL_MACHINE\\" +
                               std::string(settings::kCatalogueRegistryKey) +
                               (prefix.empty() ? std::string() : " (en " + utf8(pathOf(prefix) / "system.reg") + ")");
  // Three outcomes: the XML file was read; it was looked for by name but not read, so the registry
  // was searched; or there was no file name to try, which also leaves the registry.
  if (c.readXml)
    hints.push_back("el catálogo de conexiones de Microsip que se leyó es el archivo " + c.xmlFile);
  else if (!c.xmlFile.empty())
    hints.push_back("no hay catálogo XML de Microsip (se buscó " + c.xmlFile + "), y " + registry);
  else
    hints.push_back("no hay carpeta ProgramData donde buscar el catálogo XML de Microsip, y " + registry);
  // An empty prefix means no Wine, so nothing is said of it; a prefix that is not an existing
  // folder is reported as such.
  if (!prefix.empty())
    hints.push_back("el catálogo es el del prefijo de Wine " + prefix + (isFolder(prefix) ? "" : ", que no existe") +
                    " (el de WINEPREFIX o, sin ella, ~/.wine)");
  return hints;
}

// Two hints "a" and "b" give "ayuda: a\nayuda: b\n"; no hints give an empty string, so the result
// can be appended unconditionally.
std::string hintLines(const std::vector<std::string>& hints) {
  std::string lines;
  for (const std::string& hint : hints) lines += "ayuda: " + hint + "\n";
  return lines;
}

}  // namespace tornavel::cli
