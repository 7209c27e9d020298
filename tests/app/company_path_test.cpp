// A company whose name and folder carry accents, as Spanish-speaking sites
// name them: Sondel's file gives the name in Windows-1252, the catalogues in
// their own encodings, and the window must still open the database and load
// the lists, over the server and through the embedded engine.

#include <gtest/gtest.h>

#include <langinfo.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/lookupcombo.h"
#include "app/window_fixture.h"
#include "support/fbtest.h"
#include "support/tempdir.h"

namespace tornavel::test {
namespace {

const std::string kCompany = "COMPAÑÍA";
const std::string kCompanyAnsi =
    "COMPA\xD1\xCD"
    "A";  // as Sondel writes it

// A string value as Wine writes it into system.reg: characters beyond ASCII
// as \x and their UTF-16 code.
std::string regString(const std::string& utf8) {
  std::string out = "\"";
  for (const QChar c : QString::fromStdString(utf8)) {
    if (c.unicode() >= 0x80) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%x", c.unicode());
      out += hex;
    } else {
      if (c == u'\\' || c == u'"') out += '\\';
      out += static_cast<char>(c.unicode());
    }
  }
  return out + "\"";
}

// The catalogue names the folder for the connection EMPRESAS, and the server
// (none: the embedded engine opens the file).
struct Route {
  const char* what;
  bool registry;
  std::string server;
};

void writeRoute(WindowHarness& t, const Route& r, const std::string& folder) {
  if (!r.registry) return t.writeCatalogue("EMPRESAS", r.server, folder);
  t.prefix_.write("system.reg",
                  "WINE REGISTRY Version 2\n#arch=win32\n\n"
                  "[Software\\\\Microsip\\\\Conexiones\\\\EMPRESAS] 1700000000\n"
                  "\"Nombre del servidor\"=" +
                      regString(r.server) +
                      "\n"
                      "\"Directorio de datos\"=" +
                      regString(folder) + "\n\n");
}

TEST(CompanyPath, AccentedCompanyAndFolderOpenThroughEveryRoute) {
  ASSERT_TRUE(FbServer::configured()) << "run the suite through scripts/test";
  // The server and the client read file names in the locale's encoding;
  // Linux workstations run a UTF-8 one, and so does scripts/test.
  ASSERT_STREQ(::nl_langinfo(CODESET), "UTF-8") << "run the suite under a UTF-8 locale";

  TempDir root;
  const std::string folder = root.mkdir("Datos ñ").string() + "/";
  TestDatabase company(folder, kCompany);
  createCompanySchema(company);
  company.run("INSERT INTO almacenes VALUES (1, 'Almacén Ñ', 'S')");

  const std::vector<Route> routes = {
      {"XML catalogue, over the server", false, FbServer::host()},
      {"XML catalogue, embedded engine", false, ""},
      {"Wine registry, over the server", true, FbServer::host()},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.what);
    WindowHarness t;
    t.writeClientIni("EMPRESAS", kCompanyAnsi);
    writeRoute(t, r, folder);
    app::TfMainInv& w = t.start();
    ASSERT_TRUE(t.box_.shown.empty()) << t.box_.shown.front();
    EXPECT_EQ(w.lbEmpresa->text(), QString::fromStdString(kCompany));
    EXPECT_EQ(w.LocalDB.DBName, (r.server.empty() ? "" : r.server + ":") + folder + kCompany + ".fdb");

    w.vPass->setText(QString::fromStdString(FbServer::password()));
    QTest::mouseClick(w.bConecta, Qt::LeftButton);
    ASSERT_TRUE(t.box_.shown.empty()) << t.box_.shown.front();
    EXPECT_TRUE(w.LocalDB.Connected());
    EXPECT_TRUE(w.bEnviar->isEnabled());
    // Names in the tables still come in Windows-1252.
    ASSERT_EQ(w.vAlm->count(), 2);
    EXPECT_EQ(w.vAlm->itemText(1), "Almacén Ñ");
    EXPECT_EQ(w.vAlm->value(), "1");
  }
}

TEST(CompanyPath, MissingCompanyIsNamedAsWrittenInTheError) {
  ASSERT_TRUE(FbServer::configured()) << "run the suite through scripts/test";
  ASSERT_STREQ(::nl_langinfo(CODESET), "UTF-8") << "run the suite under a UTF-8 locale";
  TempDir root;
  const std::string folder = root.mkdir("Datos ñ").string() + "/";
  for (const std::string& server : {FbServer::host(), std::string()}) {
    SCOPED_TRACE(server.empty() ? "embedded engine" : "over the server");
    WindowHarness t;
    t.writeClientIni("EMPRESAS", kCompanyAnsi);
    t.writeCatalogue("EMPRESAS", server, folder);
    app::TfMainInv& w = t.start();
    w.vPass->setText(QString::fromStdString(FbServer::password()));
    QTest::mouseClick(w.bConecta, Qt::LeftButton);
    ASSERT_EQ(t.box_.shown.size(), 1u);
    const std::string& text = t.box_.shown[0].text;
    EXPECT_EQ(text.rfind("Error 335544344\r", 0), 0u) << text;
    EXPECT_NE(text.find("\"" + folder + kCompany + ".fdb\""), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace tornavel::test
