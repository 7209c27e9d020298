#include "settings/sondel.h"

#include <string>
#include <utility>

#include "settings/ini.h"

namespace tornavel::settings {

SondelSettings readSondelSettings(const Platform& platform) {
  static constexpr struct {
    const char* file;
    const char* section;
    // Where the company is read when the file has no key `empresa`; null
    // when `empresa` is the only key.
    const char* companyFallback;
  } kFiles[] = {
      // Sondel's own client files name the company `db_empresa`; those that
      // say `empresa`, as the server's does, are read as they always were.
      {kClientSettingsFile, "sondel_cliente", "db_empresa"},
      {kServerSettingsFile, "servidor_sondel", nullptr},
  };
  SondelSettings result;
  for (const auto& f : kFiles) {
    const std::string file = std::string(".\\") + f.file;
    if (!platform.fileExists(file)) continue;
    const IniFile ini(platform.nativePath(file));
    result.found = true;
    result.connection = ini.readString(f.section, "conexion");
    // An `empresa` that is there but empty stays empty, and the operator is
    // told to configure the connection: a company someone cleared must not
    // be replaced by a stale `db_empresa` beside it, or the documents would
    // go into the queue of a company the file no longer names.
    if (auto company = ini.find(f.section, "empresa"))
      result.company = std::move(*company);
    else if (f.companyFallback)
      result.company = ini.readString(f.section, f.companyFallback);
    break;
  }
  return result;
}

}  // namespace tornavel::settings
