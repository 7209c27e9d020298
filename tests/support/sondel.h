#pragma once
// Sondel's folder and Microsip's catalogue as the tests write them: the
// client settings file in a working folder, the catalogue in a Wine prefix.

#include <string>

#include "support/tempdir.h"

namespace tornavel::test {

inline std::string xmlCatalogue(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ProgramData><LocalMachine><Software><Microsip><Conexiones>\n" +
         entries + "</Conexiones></Microsip></Software></LocalMachine></ProgramData>\n";
}

// One connection's entry, under the element name `element`, whose company
// databases lie in `dir` on `server` (none for a plain local path).
inline std::string catalogueEntry(const std::string& element, const std::string& server, const std::string& dir) {
  const std::string serverElement =
      server.empty() ? std::string() : "<Nombre_del_servidor>" + server + "</Nombre_del_servidor>";
  return "<" + element + ">" + serverElement + "<Directorio_de_datos>" + dir + "</Directorio_de_datos></" + element +
         ">\n";
}

inline void writeCatalogue(const TempDir& prefix, const std::string& entries) {
  prefix.write("drive_c/ProgramData/Microsip/ProgramData.xml", xmlCatalogue(entries));
}

inline void writeClientIni(const TempDir& sondel, const std::string& connection, const std::string& company) {
  sondel.write("SondelCliente.ini", "[sondel_cliente]\r\nconexion=" + connection + "\r\nempresa=" + company + "\r\n");
}

}  // namespace tornavel::test
