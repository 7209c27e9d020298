#pragma once
// The start-up error texts: why no database connection could be defined from
// Sondel's settings and Microsip's catalogue.

namespace tornavel::app {

// The settings named a connection and a company, but the catalogue has no
// usable entry for them.
inline constexpr const char* kErrDefinir = "No fue posible definir la conexión a la base de datos";
// Neither of Sondel's settings files is in the working folder.
inline constexpr const char* kErrCarpeta = "Este programa debe estar en la misma carpeta que Sondel";
// A settings file is there, but it names no connection or no company.
inline constexpr const char* kErrConfigurar = "Debe configurar una conexión a Microsip en Sondel";

}  // namespace tornavel::app
