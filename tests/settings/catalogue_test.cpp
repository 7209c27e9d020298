/*
 * Checks how a connection name and a company become a database path, first from XML text alone and
 * then through a Wine prefix on disk. The text tests wrap small entries in a full ProgramData
 * document and pass it to LeeConexionXML, expecting a path, nothing, or an XmlCatalogueError. The
 * prefix tests write ProgramData.xml, system.reg, both or neither, and then ask lookUpCatalogue,
 * whose result keeps the path, the XML error and the "not listed" flag apart. The files have to be
 * written before the lookup, and an XML file, even a malformed one, keeps the registry from being
 * consulted.
 */
#include "settings/catalogue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "settings/winereg.h"
#include "support/tempdir.h"

namespace tornavel::settings {
namespace {

using test::TempDir;

// A catalogue with the given entries under Conexiones.
std::string catalogue(const std::string& entries) {
  // The entity test cuts this exact first line off again by its length, so a change to the
  // declaration has to be made there as well.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<ProgramData>\n"
         "  <LocalMachine>\n"
         "    <Software>\n"
         "      <Microsip>\n"
         "        <Conexiones>\n" +
         entries +
         "        </Conexiones>\n"
         "      </Microsip>\n"
         "    </Software>\n"
         "  </LocalMachine>\n"
         "</ProgramData>\n";
}

// Name and body go in as raw markup, without escaping, which lets the tests pass prefixed names,
// CDATA sections and comments.
std::string entry(const std::string& name, const std::string& body) {
  return "<" + name + ">" + body + "</" + name + ">\n";
}

TEST(QuitaGuiones, RemovesOneUnderscoreAtEachEnd) {
  // At most one underscore goes from each end, so "__EMPRESAS__" keeps an inner pair. A lone "_"
  // is both first and last character and must be removed once only, leaving an empty text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"_EMPRESAS_", "EMPRESAS"},
      {"EMPRESAS", "EMPRESAS"},
      {"__EMPRESAS__", "_EMPRESAS_"},
      {"_EMPRESAS", "EMPRESAS"},
      {"EMPRESAS_", "EMPRESAS"},
      {"_", ""},
      {"__", ""},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(QuitaGuiones(in), out) << in;
}

// The path is the server, a colon, the directory and the company with ".fdb". A port's colon
// becomes a slash: "SRV01:3051" with "C:\Datos\" and "EMPRESA" gives
// "SRV01/3051:C:\Datos\EMPRESA.fdb". Without a server, or with an empty one, the directory comes
// first and no colon is put before it.
TEST(LeeConexionXML, FindsTheEntryAndComposesThePath) {
  const std::string dir = "<Directorio_de_datos>C:\\Datos\\</Directorio_de_datos>";
  struct Case {
    const char* what;
    std::string entries;
    std::string connection;
    std::optional<std::string> path;
  };
  // Underscores are stripped from the entry's name, not from the connection asked for:
  // "__EMPRESAS__" becomes "_EMPRESAS_" and matches only that. The search goes on past an entry
  // without a directory but keeps the server read there, hence "first" in the row with three
  // entries.
  const std::vector<Case> cases = {
      {"server with port", entry("_EMPRESAS_", "<Nombre_del_servidor>SRV01:3051</Nombre_del_servidor>" + dir),
       "EMPRESAS", "SRV01/3051:C:\\Datos\\EMPRESA.fdb"},
      {"name without underscores", entry("EMPRESAS", "<Nombre_del_servidor>host</Nombre_del_servidor>" + dir),
       "EMPRESAS", "host:C:\\Datos\\EMPRESA.fdb"},
      {"two underscores each side match only a name with one", entry("__EMPRESAS__", dir), "EMPRESAS", std::nullopt},
      {"two underscores each side, name with one", entry("__EMPRESAS__", dir), "_EMPRESAS_", "C:\\Datos\\EMPRESA.fdb"},
      {"letter case counts", entry("Empresas", dir), "EMPRESAS", std::nullopt},
      {"empty server element", entry("EMPRESAS", "<Nombre_del_servidor/>" + dir), "EMPRESAS", "C:\\Datos\\EMPRESA.fdb"},
      {"no server element", entry("EMPRESAS", dir), "EMPRESAS", "C:\\Datos\\EMPRESA.fdb"},
      {"entry without directory is skipped", entry("EMPRESAS", "<Nombre_del_servidor>a</Nombre_del_servidor>"),
       "EMPRESAS", std::nullopt},
      {"first entry with a directory wins, the earlier server carries over",
       entry("EMPRESAS", "<Nombre_del_servidor>first</Nombre_del_servidor>") + entry("_EMPRESAS_", dir) +
           entry("EMPRESAS", "<Nombre_del_servidor>third</Nombre_del_servidor>" + dir),
       "EMPRESAS", "first:C:\\Datos\\EMPRESA.fdb"},
      {"white space in the text is kept", entry("EMPRESAS", "<Directorio_de_datos> D:\\Bases\\ </Directorio_de_datos>"),
       "EMPRESAS", " D:\\Bases\\ EMPRESA.fdb"},
      {"character data serves as text",
       entry("EMPRESAS", "<Directorio_de_datos><![CDATA[D:\\B&B\\]]></Directorio_de_datos>"), "EMPRESAS",
       "D:\\B&B\\EMPRESA.fdb"},
      {"fields matched by local name",
       entry("EMPRESAS",
             "<m:Nombre_del_servidor xmlns:m=\"urn:m\">h</m:Nombre_del_servidor>"
             "<m:Directorio_de_datos xmlns:m=\"urn:m\">D:\\</m:Directorio_de_datos>"),
       "EMPRESAS", "h:D:\\EMPRESA.fdb"},
      {"entry matched by full name only",
       entry("m:EMPRESAS", "<Directorio_de_datos xmlns:m=\"urn:m\">D:\\</Directorio_de_datos>"), "EMPRESAS",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string xml = catalogue(c.entries);
    // A prefix on the entry itself needs its namespace declared on an enclosing element, or the
    // document would fail to parse instead of failing to match. The 13 is the length of
    // "<ProgramData>". The row with prefixed fields declares the namespace on the fields and is
    // left as it is.
    if (c.entries.find("m:EMPRESAS") != std::string::npos)
      xml.replace(xml.find("<ProgramData>"), 13, "<ProgramData xmlns:m=\"urn:m\">");
    EXPECT_EQ(LeeConexionXML(xml, c.connection, "EMPRESA"), c.path);
  }
}

TEST(LeeConexionXML, MissingPathStepSetsNothing) {
  // The entry is complete, but it hangs under "Otro" where the path needs "Microsip". A search by
  // entry name anywhere in the document would wrongly find it.
  const std::string noMicrosip =
      "<ProgramData><LocalMachine><Software><Otro><Conexiones>"
      "<EMPRESAS><Directorio_de_datos>C:\\</Directorio_de_datos></EMPRESAS>"
      "</Conexiones></Otro></Software></LocalMachine></ProgramData>";
  EXPECT_EQ(LeeConexionXML(noMicrosip, "EMPRESAS", "E"), std::nullopt);
  // Path steps match by local name too.
  const std::string prefixed =
      "<p:ProgramData xmlns:p=\"urn:p\"><p:LocalMachine><Software><Microsip><Conexiones>"
      "<EMPRESAS><Directorio_de_datos>C:\\</Directorio_de_datos></EMPRESAS>"
      "</Conexiones></Microsip></Software></p:LocalMachine></p:ProgramData>";
  EXPECT_EQ(LeeConexionXML(prefixed, "EMPRESAS", "E"), "C:\\E.fdb");
}

TEST(LeeConexionXML, FieldThatIsNotOnePieceOfTextIsAnError) {
  // Three ways to break the rule: text followed by an element, text followed by a comment, and an
  // element in place of the text. Even a comment counts as a second node, although it adds nothing
  // to the value.
  const std::vector<std::string> bodies = {
      "<Directorio_de_datos>C:\\<b/></Directorio_de_datos>",
      "<Directorio_de_datos>C:\\<!-- x --></Directorio_de_datos>",
      "<Nombre_del_servidor><x>h</x></Nombre_del_servidor><Directorio_de_datos>C:\\</Directorio_de_datos>",
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    try {
      LeeConexionXML(catalogue(entry("EMPRESAS", body)), "EMPRESAS", "E");
      // ADD_FAILURE lets the loop go on to the next body, where FAIL would leave the test.
      ADD_FAILURE() << "no error";
    } catch (const XmlCatalogueError& e) {
      // The message has to name the offending field. Only the body that begins with the server
      // element is broken there; in the others it is the directory.
      const std::string name = body.rfind("<Nombre", 0) == 0 ? "Nombre_del_servidor" : "Directorio_de_datos";
      EXPECT_EQ(std::string(e.what()), "Element \"" + name + "\" does not contain a single text node");
    }
  }
  // Only the matching entry's fields are read.
  EXPECT_EQ(LeeConexionXML(catalogue(entry("OTRA", bodies[0]) +
                                     entry("EMPRESAS", "<Directorio_de_datos>C:\\</Directorio_de_datos>")),
                           "EMPRESAS", "E"),
            "C:\\E.fdb");
}

TEST(LeeConexionXML, MalformedFileGivesReasonLineAndExcerpt) {
  struct Case {
    const char* what;
    std::string xml;
    std::string tail;  // from the first line break on
  };
  // The attribute value without quotes is what makes the line malformed. The excerpt stops after
  // forty characters: four spaces, twenty for the opening tag and sixteen of the text, which ends
  // it at "ñ01234".
  const std::string line3 = "    <Software version=1>0123456789ñ0123456789012345678901234567890</Software>";
  // Microsip under Wine may write the catalogue in the ANSI code page.
  const std::string ansiLine3 =
      "    <Software version=1>Espa\xF1"
      "a 0123456789012345678901234567890</Software>";
  // The third row's line has only 31 characters, so it is quoted whole. Its lone byte F1 is not
  // valid UTF-8, yet the excerpt must still show it as "ñ".
  const std::vector<Case> cases = {
      // Forty characters, not bytes: the "ñ" is one of them.
      {"UTF-8", "<ProgramData>\n  <LocalMachine>\n" + line3 + "\n  </LocalMachine>\n</ProgramData>\n",
       "\r\nLine: 3\r\n    <Software version=1>0123456789ñ01234"},
      {"ISO-8859-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<ProgramData>\n" + ansiLine3 + "\n</ProgramData>\n",
       "\r\nLine: 3\r\n    <Software version=1>España 012345678"},
      {"ANSI without a declaration, refused as UTF-8",
       "<ProgramData>\n  <LocalMachine>\n    <Software>Espa\xF1"
       "a</Software>\n  </LocalMachine>\n</ProgramData>\n",
       "\r\nLine: 3\r\n    <Software>España</Software>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      LeeConexionXML(c.xml, "X", "E");
      ADD_FAILURE() << "no error";
    } catch (const XmlCatalogueError& e) {
      const std::string msg = e.what();
      const std::size_t first = msg.find("\r\n");
      // An assertion that ends the test is needed here, since substr would throw if it were given
      // npos.
      ASSERT_NE(first, std::string::npos) << msg;
      // The reason's wording belongs to the parser, so only its presence is checked; everything
      // from the first line break on is compared exactly.
      EXPECT_GT(first, 0u) << "the parser's reason comes first";
      EXPECT_EQ(msg.substr(first), c.tail) << msg;
    }
  }
}

// The parser quotes the unfinished section in its reason, cut at a byte
// count; the cut must not leave half a character in the operator's message.
TEST(LeeConexionXML, ReasonQuotingTheFileIsWellFormedUtf8) {
  // The 49 letters put the two bytes of "ñ" at positions 50 and 51 of the section's content, so a
  // cut after fifty bytes falls between them.
  const std::string xml = "<ProgramData><![CDATA[" + std::string(49, 'x') + "ñ</ProgramData>";
  try {
    LeeConexionXML(xml, "X", "E");
    FAIL() << "no error";
  } catch (const XmlCatalogueError& e) {
    const std::string msg = e.what();
    // Decoding replaces malformed bytes with U+FFFD, so the text survives the round trip unchanged
    // only if it was well-formed UTF-8.
    EXPECT_EQ(QString::fromUtf8(msg.data(), static_cast<qsizetype>(msg.size())).toStdString(), msg);
  }
}

TEST(LeeConexionXML, NeitherEntitiesNorExternalFilesAreExpanded) {
  TempDir dir;
  const auto secret = dir.write("secret.txt", "SECRETO");
  // A DOCTYPE has to stand between the XML declaration and the root element. The declaration that
  // catalogue() writes is therefore cut off, and a new one is placed ahead of the DOCTYPE.
  const std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE ProgramData [\n<!ENTITY e SYSTEM \"file://" +
                          secret.string() + "\">\n]>\n" +
                          catalogue(entry("EMPRESAS", "<Directorio_de_datos>&e;</Directorio_de_datos>"))
                              .substr(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n").size());
  // Both outcomes are accepted, a path without the entity's text or an error. What counts is that
  // the external file's contents show up in neither.
  try {
    const auto path = LeeConexionXML(xml, "EMPRESAS", "E");
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->find("SECRETO"), std::string::npos);
  } catch (const XmlCatalogueError& e) {
    EXPECT_EQ(std::string(e.what()).find("SECRETO"), std::string::npos);
  }
}

// The catalogue lookup over a real Wine prefix on disk.
class LookUpCatalogueTest : public ::testing::Test {
 protected:
  void writeXml(const std::string& text) { prefix_.write("drive_c/ProgramData/Microsip/ProgramData.xml", text); }
  void writeRegistry(const std::string& keys) {
    // The callers supply only key blocks, already escaped as the registry file needs them; the
    // header in front marks the prefix as 64-bit, which is why the keys lie under Wow6432Node.
    prefix_.write("system.reg",
                  "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n" + keys);
  }
  CatalogueLookup lookup(const std::string& connection, const std::string& company = "EMPRESA") const {
    // The platform is made anew for each lookup, after the test has put its files in place.
    const WinePlatform platform(prefix_.path().string());
    return lookUpCatalogue(platform, connection, company);
  }

  // Google Test builds a new fixture for each test, so each one starts with a prefix of its own
  // and no catalogue in it.
  TempDir prefix_;
};

// One connection with both values, one without a server and one without a directory, to show what
// the registry route puts in place of each missing value.
const char* kRegistryKeys =
    "[Software\\\\Wow6432Node\\\\Microsip\\\\Conexiones\\\\Empresas] 1700000000\n"
    "\"Nombre del servidor\"=\"srv:3050\"\n"
    "\"Directorio de datos\"=\"C:\\\\Datos\\\\\"\n"
    "\n"
    "[Software\\\\Wow6432Node\\\\Microsip\\\\Conexiones\\\\Local] 1700000000\n"
    "\"Directorio de datos\"=\"D:\\\\Bases\\\\\"\n"
    "\n"
    "[Software\\\\Wow6432Node\\\\Microsip\\\\Conexiones\\\\SinDirectorio] 1700000000\n"
    "\"Nombre del servidor\"=\"srv\"\n"
    "\n";

// The registry route composes the path differently from the XML one: the port keeps its colon, a
// missing server becomes "localhost", and a missing directory still gives a path,
// "srv:EMPRESA.fdb", where the XML route gives none.
TEST_F(LookUpCatalogueTest, RegistryRoute) {
  writeRegistry(kRegistryKeys);
  struct Case {
    const char* connection;
    std::optional<std::string> path;
    bool notListed;
  };
  const std::vector<Case> cases = {
      {"EMPRESAS", "srv:3050:C:\\Datos\\EMPRESA.fdb", false},  // letter case ignored, ":" kept
      {"Local", "localhost:D:\\Bases\\EMPRESA.fdb", false},
      {"SinDirectorio", "srv:EMPRESA.fdb", false},
      {"Otra", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connection);
    const CatalogueLookup r = lookup(c.connection);
    EXPECT_EQ(r.databasePath, c.path);
    EXPECT_EQ(r.connectionNotListed, c.notListed);
    EXPECT_FALSE(r.xmlError);
  }
}

// With neither file there is no list the connection could be missing from, so the "not listed"
// flag stays false as well.
TEST_F(LookUpCatalogueTest, NoCatalogueAtAllSetsNothing) {
  const CatalogueLookup r = lookup("EMPRESAS");
  EXPECT_FALSE(r.databasePath);
  EXPECT_FALSE(r.connectionNotListed);
  EXPECT_FALSE(r.xmlError);
}

TEST_F(LookUpCatalogueTest, XmlFileTakesPrecedenceOverTheRegistry) {
  writeRegistry(kRegistryKeys);
  writeXml(catalogue(entry("EMPRESAS", "<Directorio_de_datos>X:\\</Directorio_de_datos>")));
  EXPECT_EQ(lookup("EMPRESAS").databasePath, "X:\\EMPRESA.fdb");
  // Not in the XML catalogue: the registry, which has it, is not read.
  const CatalogueLookup other = lookup("Local");
  EXPECT_FALSE(other.databasePath);
  // The flag stays false although the XML lacks "Local"; in the registry test the same kind of
  // miss sets it.
  EXPECT_FALSE(other.connectionNotListed);
}

TEST_F(LookUpCatalogueTest, MalformedXmlIsReportedAndTheRegistryIsNotRead) {
  writeRegistry(kRegistryKeys);
  writeXml("<ProgramData><LocalMachine>");
  const CatalogueLookup r = lookup("EMPRESAS");
  ASSERT_TRUE(r.xmlError);
  // The parser's reason comes first, so the rest is searched for, not compared whole. The single
  // line has 27 characters, under the limit of forty, and is quoted complete.
  EXPECT_NE(r.xmlError->find("\r\nLine: 1\r\n<ProgramData><LocalMachine>"), std::string::npos) << *r.xmlError;
  EXPECT_FALSE(r.databasePath);
}

// The folder bears the very name of the XML file, so a check for mere existence would choose the
// XML route; only a regular file may do that.
TEST_F(LookUpCatalogueTest, ProgramDataXmlThatIsAFolderSendsTheLookupToTheRegistry) {
  writeRegistry(kRegistryKeys);
  prefix_.mkdir("drive_c/ProgramData/Microsip/ProgramData.xml");
  EXPECT_EQ(lookup("Local").databasePath, "localhost:D:\\Bases\\EMPRESA.fdb");
}

TEST_F(LookUpCatalogueTest, BrokenRegistryFileRaisesAnError) {
  // The key's closing bracket is missing. Unlike malformed XML, which comes back in the result, a
  // broken registry file surfaces as an exception.
  prefix_.write("system.reg", "WINE REGISTRY Version 2\n\n[Software\\\\Wow6432Node\n");
  EXPECT_THROW(lookup("EMPRESAS"), std::runtime_error);
}

}  // namespace
}  // namespace tornavel::settings
