#pragma once
// The start-up error texts: why no database connection could be defined from
// Sondel's settings and Microsip's catalogue.

#include <string>

namespace tornavel::session {

// The settings named a connection and a company, but the catalogue has no
// usable entry for them.
inline constexpr const char* kErrNoConnection = "No fue posible definir la conexión a la base de datos";
// Neither of Sondel's settings files is in the working folder.
inline constexpr const char* kErrNotBesideSondel = "Este programa debe estar en la misma carpeta que Sondel";
// A settings file is there, but it names no connection or no company.
inline constexpr const char* kErrNotConfigured = "Debe configurar una conexión a Microsip en Sondel";

// The catalogue's XML file is there but could not be loaded or read: a
// warning, after which the start-up goes on without the database path.
inline std::string xmlErrorText(const std::string& why) { return "No fue posible cargar la configuración XML\r" + why; }

}  // namespace tornavel::session
