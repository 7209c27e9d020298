// What the start-up finds, in the texts both faces show: the window its
// labels and boxes, the command line its error lines.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "session/company.h"
#include "settings/winereg.h"
#include "support/sondel.h"
#include "support/tempdir.h"

namespace tornavel::test {
namespace {

// Each row gets its own Sondel folder and Wine prefix, runs lookupCompany over them and compares
// the label, the warning, both forms of the error and whether a database path was set.
TEST(CompanyTest, EachOutcomeCarriesItsOwnTexts) {
  const std::string definir = "No fue posible definir la conexión a la base de datos";
  struct Case {
    const char* what;
    const char* ini;       // SondelCliente.ini, none when absent
    const char* xml;       // Microsip's ProgramData.xml, none when absent
    const char* registry;  // keys of system.reg, used when there is no XML file
    std::string label;
    // std::nullopt means that no message may appear, which is stricter than an empty text:
    // has_value() and the plain comparison of the error tell the two apart.
    std::optional<std::string> warning, error;
    std::string errorWithNames;
  };
  const char* ini = "[sondel_cliente]\r\nconexion=Empresas\r\nempresa=EMP\r\n";
  // The literal is escaped twice, once for C++ and once for the registry file, so four backslashes
  // here are two on disk and one in the key's name. It lists only "Otra", so a lookup of
  // "Empresas" finds a registry but no such connection.
  const char* registry =
      "[Software\\\\Wow6432Node\\\\Microsip\\\\Conexiones\\\\Otra] 1700000000\n"
      "\"Directorio de datos\"=\"C:\\\\Datos\\\\\"\n\n";
  const std::vector<Case> cases = {
      {"no settings file", nullptr, nullptr, "", "", std::nullopt,
       "Este programa debe estar en la misma carpeta que Sondel",
       "Este programa debe estar en la misma carpeta que Sondel"},
      {"no connection named", "[sondel_cliente]\r\nempresa=EMP\r\n", nullptr, "", "", std::nullopt,
       "Debe configurar una conexión a Microsip en Sondel",
       "Debe configurar una conexión a Microsip en Sondel\nConexión: \nEmpresa: EMP"},
      {"unreadable XML", ini, "<ProgramData>", "", "Empresas", "No fue posible cargar la configuración XML\r", definir,
       definir + "\nConexión: Empresas\nEmpresa: EMP"},
      {"connection the registry does not list", ini, nullptr, registry, "Empresas (no es válida)", std::nullopt,
       definir, definir + "\nConexión: Empresas (no es válida)\nEmpresa: EMP"},
      {"found", ini, nullptr,
       "[Software\\\\Wow6432Node\\\\Microsip\\\\Conexiones\\\\Empresas] 1700000000\n"
       "\"Directorio de datos\"=\"C:\\\\Datos\\\\\"\n\n",
       "Empresas", std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir sondel, prefix;
    if (c.ini) sondel.write("SondelCliente.ini", c.ini);
    if (c.xml) prefix.write("drive_c/ProgramData/Microsip/ProgramData.xml", c.xml);
    // Written for the XML row too, with no keys after the header, so the registry file exists in
    // all rows and only its keys differ.
    prefix.write("system.reg", std::string("WINE REGISTRY Version 2\n\n#arch=win64\n\n") + c.registry);
    // The settings file is looked for in the working folder. Declared after both TempDir objects,
    // cwd is destroyed before them.
    const ScopedCwd cwd(sondel.path());
    const session::Company found = session::lookupCompany(settings::WinePlatform(prefix.path().string()));
    EXPECT_EQ(found.connectionLabel, c.label);
    // The XML reader's own words follow the warning's first line.
    EXPECT_EQ(found.warning.has_value(), c.warning.has_value());
    if (c.warning && found.warning) {
      // rfind with position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(found.warning->rfind(*c.warning, 0), 0u) << *found.warning;
    }
    EXPECT_EQ(found.error, c.error);
    EXPECT_EQ(found.errorWithNames(), c.errorWithNames);
    // A path and an error exclude each other: exactly the rows without an error must yield a
    // database path.
    EXPECT_EQ(found.catalogue.databasePath.has_value(), !c.error);
  }
}

}  // namespace
}  // namespace tornavel::test
