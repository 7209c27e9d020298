/*
 * Checks which of Sondel's two settings files supplies the connection and the company, and under
 * which keys. Each row describes what lies in the working folder under both names; the test builds
 * that folder, makes it current and compares the result of readSondelSettings. The client's file
 * wins whenever it exists as a file, even if it names no company, and the two are never mixed. The
 * wrong values in the table, mostly OTRA, show which source was read by mistake.
 */
#include "settings/sondel.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/tempdir.h"

namespace tornavel::settings {
namespace {

// What lies in the working folder under each name: nothing, a file with
// these contents, or a folder.
struct Entry {
  // A folder is a case of its own because it exists under the right name and still must not count
  // as a settings file.
  enum Kind { None, File, Folder } kind = None;
  std::string contents;
};
Entry file(std::string contents) { return {Entry::File, std::move(contents)}; }
const Entry kNone{};
const Entry kFolder{Entry::Folder, {}};

struct Case {
  const char* name;
  Entry cliente;
  Entry server;
  // True once a settings file exists, even if it lacks the section and both texts stay empty;
  // false only when neither name is a file.
  bool found;
  std::string connection;
  std::string company;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The keys are appended straight after the header and the connection, so they fall into the
// section just opened. A row that needs another section adds its header after them.
std::string clientFile(const std::string& keys) { return "[sondel_cliente]\r\nconexion=EMPRESAS\r\n" + keys; }
// Its connection differs from the client's, so the expected connection alone tells which file was
// read.
std::string serverFile(const std::string& keys) { return "[servidor_sondel]\r\nconexion=SERVIDOR\r\n" + keys; }

std::vector<Case> cases() {
  // For the client, db_empresa steps in only when empresa is absent. With "empresa=" and
  // "db_empresa=OTRA" the company stays empty, while a commented-out empresa counts as absent and
  // lets db_empresa through.
  return {
      // The client's file: `empresa`, else `db_empresa`.
      {"ClientEmpresa", file(clientFile("empresa=PRUEBA\r\n")), kNone, true, "EMPRESAS", "PRUEBA"},
      {"ClientDbEmpresa", file(clientFile("db_empresa=PRUEBA\r\n")), kNone, true, "EMPRESAS", "PRUEBA"},
      {"ClientDbEmpresaAnyCase", file(clientFile("DB_Empresa = PRUEBA\r\n")), kNone, true, "EMPRESAS", "PRUEBA"},
      {"ClientEmpresaBeforeDbEmpresa", file(clientFile("empresa=PRUEBA\r\ndb_empresa=OTRA\r\n")), kNone, true,
       "EMPRESAS", "PRUEBA"},
      {"ClientEmpresaAfterDbEmpresa", file(clientFile("db_empresa=OTRA\r\nempresa=PRUEBA\r\n")), kNone, true,
       "EMPRESAS", "PRUEBA"},
      // A cleared `empresa` is not overruled by what `db_empresa` still says.
      {"ClientEmptyEmpresaIsNotReplaced", file(clientFile("empresa=\r\ndb_empresa=OTRA\r\n")), kNone, true, "EMPRESAS",
       ""},
      {"ClientCommentedEmpresaIsMissing", file(clientFile(";empresa=OTRA\r\ndb_empresa=PRUEBA\r\n")), kNone, true,
       "EMPRESAS", "PRUEBA"},
      {"ClientEmptyDbEmpresa", file(clientFile("db_empresa=\r\n")), kNone, true, "EMPRESAS", ""},
      {"ClientNoCompany", file(clientFile("")), kNone, true, "EMPRESAS", ""},
      {"ClientDbEmpresaOfAnotherSection",
       file(clientFile("") + "[servidor_sondel]\r\nempresa=OTRA\r\ndb_empresa=OTRA\r\n"), kNone, true, "EMPRESAS", ""},
      {"ClientWithoutSection", file("[otra]\r\nconexion=OTRA\r\nempresa=OTRA\r\n"), kNone, true, "", ""},

      // The server's file: `empresa` alone.
      {"ServerEmpresa", kNone, file(serverFile("empresa=PRUEBA\r\n")), true, "SERVIDOR", "PRUEBA"},
      {"ServerDbEmpresaIsNotRead", kNone, file(serverFile("db_empresa=PRUEBA\r\n")), true, "SERVIDOR", ""},
      {"ServerEmptyEmpresa", kNone, file(serverFile("empresa=\r\ndb_empresa=PRUEBA\r\n")), true, "SERVIDOR", ""},
      {"ServerSectionOfTheClient", kNone, file("[sondel_cliente]\r\nconexion=OTRA\r\ndb_empresa=OTRA\r\n"), true, "",
       ""},

      // Which file is read.
      {"ClientFirst", file(clientFile("db_empresa=PRUEBA\r\n")), file(serverFile("empresa=OTRA\r\n")), true, "EMPRESAS",
       "PRUEBA"},
      {"ClientWithoutCompanyStillHidesServer", file(clientFile("")), file(serverFile("empresa=OTRA\r\n")), true,
       "EMPRESAS", ""},
      {"ClientFolderDoesNotCount", kFolder, file(serverFile("empresa=PRUEBA\r\n")), true, "SERVIDOR", "PRUEBA"},
      {"Neither", kNone, kNone, false, "", ""},
      {"OnlyFolders", kFolder, kFolder, false, "", ""},
  };
}

class SondelSettingsTest : public testing::TestWithParam<Case> {};

TEST_P(SondelSettingsTest, ReadsConnectionAndCompany) {
  const Case& c = GetParam();
  test::TempDir sondel;
  // The first std::pair is spelled out to give the list its element type, so the second can be
  // bare braces. An entry of kind None matches neither condition and leaves its name unused.
  for (const auto& [name, entry] : {std::pair{"SondelCliente.ini", c.cliente}, {"SondelServidor.ini", c.server}}) {
    if (entry.kind == Entry::File) sondel.write(name, entry.contents);
    if (entry.kind == Entry::Folder) sondel.mkdir(name);
  }
  // The settings are read from the current folder, so this has to come before readSondelSettings.
  // The guard is destroyed before the sondel folder, which was declared earlier.
  const test::ScopedCwd cwd(sondel.path());
  // The platform is a temporary that lives until the end of this statement, long enough for the
  // call that borrows it.
  const SondelSettings s = readSondelSettings(*systemPlatform());
  EXPECT_EQ(s.found, c.found);
  EXPECT_EQ(s.connection, c.connection);
  EXPECT_EQ(s.company, c.company);
}

// The lambda turns each row's name into a test name, which Google Test requires to be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(BothFiles, SondelSettingsTest, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tornavel::settings
