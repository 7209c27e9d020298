#pragma once
// Sondel's settings file names the Microsip connection and company to use.
// Tornavel is started from Sondel's folder and finds the file in its current
// working directory.

#include <string>

#include "settings/platform.h"

namespace tornavel::settings {

// The two settings files, looked for in the working folder in this order.
inline constexpr const char* kClientSettingsFile = "SondelCliente.ini";
inline constexpr const char* kServerSettingsFile = "SondelServidor.ini";

struct SondelSettings {
  // False when neither settings file is in the current directory.
  bool found = false;
  std::string connection;
  std::string company;
};

// ".\SondelCliente.ini" (section sondel_cliente) if it exists, else
// ".\SondelServidor.ini" (section servidor_sondel); only the first found is
// read. The company is the key `empresa`; in the client's file, when that key
// is missing (not when it is empty), the key `db_empresa`.
SondelSettings readSondelSettings(const Platform& platform);

}  // namespace tornavel::settings
