#include "settings/sondel.h"

#include "settings/ini.h"

namespace tornavel::settings {

SondelSettings readSondelSettings(const Platform& platform) {
  static constexpr struct {
    const char* file;
    const char* section;
  } kFiles[] = {
      {".\\SondelCliente.ini", "sondel_cliente"},
      {".\\SondelServidor.ini", "servidor_sondel"},
  };
  SondelSettings result;
  for (const auto& f : kFiles) {
    if (!platform.fileExists(f.file)) continue;
    const IniFile ini(platform.nativePath(f.file));
    result.found = true;
    result.conexion = ini.readString(f.section, "conexion");
    result.empresa = ini.readString(f.section, "empresa");
    break;
  }
  return result;
}

}  // namespace tornavel::settings
