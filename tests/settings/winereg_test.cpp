/*
 * Tests the Linux reader of a Wine prefix at three levels: parsing registry text with
 * WineRegistry::parse, turning stored data into text with regValueAsText, and answering through
 * WinePlatform from a folder on disk. Parser tests pass the text directly, while the fixture's
 * tests first write system.reg or folders into a scratch prefix and then build a platform over it.
 * Most tests are tables of cases run in a loop, with the case named in the failure message.
 * Together they fix what counts as absent, which gives null or empty text, and what counts as
 * broken, which throws RegistryFileError.
 */
#include "settings/winereg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace tornavel::settings {
namespace {

using test::ScopedCwd;
using test::ScopedEnv;
using test::TempDir;

// Ends with a blank line, so a test can append its first key section directly. The win64 mark is
// what makes the platform look for Software under Wow6432Node, so keys written after this header
// go there when a test opens them through WinePlatform.
const std::string kHeader64 =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\Machine\n"
    "\n"
    "#arch=win64\n"
    "\n";

// A Wine prefix in a scratch folder.
class WinePrefixTest : public ::testing::Test {
 protected:
  void writeSystemReg(const std::string& text) { dir_.write("system.reg", text); }
  // Builds a new platform on each call, so a test can change the prefix between two calls. Keys
  // are often kept after this temporary is gone, so an open key must not depend on the platform
  // object that opened it.
  WinePlatform platform() const { return WinePlatform(dir_.path().string()); }
  std::string at(const std::string& relative) const { return (dir_.path() / relative).string(); }

  TempDir dir_;
};

// The same two keys are read under different arch lines. In a win64 prefix the plain path leads to
// Empresa, below Wow6432Node; with win32, or no arch line at all, it leads to Nativa.
TEST_F(WinePrefixTest, SoftwareIsReadThroughWow6432NodeOnlyInWin64Prefixes) {
  const std::string keys =
      "[Software\\\\Microsip\\\\Conexiones\\\\Nativa] 1700000000\n"
      "#time=1da0b2c3d4e5f60\n"
      "\n"
      "[Software\\\\Wow6432Node\\\\Microsip\\\\Conexiones\\\\Empresa] 1700000000\n"
      "#time=1da0b2c3d4e5f60\n"
      "\"Servidor\"=\"localhost\"\n"
      "\n";
  struct Case {
    const char* arch;
    const char* path;
    std::vector<std::string> expected;
  };
  // The second case names the node itself: the redirection must not be applied twice, and a
  // leading backslash is ignored.
  const std::vector<Case> cases = {
      {"#arch=win64\n", "SOFTWARE\\Microsip\\Conexiones", {"Empresa"}},
      {"#arch=win64\n", "\\software\\wow6432node\\Microsip\\Conexiones", {"Empresa"}},
      {"#arch=win32\n", "SOFTWARE\\Microsip\\Conexiones", {"Nativa"}},
      {"", "SOFTWARE\\Microsip\\Conexiones", {"Nativa"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.arch) + c.path);
    writeSystemReg(std::string("WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n") + c.arch + "\n" +
                   keys);
    const auto key = platform().openLocalMachineKey(c.path);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->subKeyNames(), c.expected);
  }
}

TEST_F(WinePrefixTest, NamesMatchWithoutRegardToCaseIncludingNonAscii) {
  // The file writes ó as \xf3 and ñ as \xf1. The letter after each, n or o, is no hexadecimal
  // digit, so the escape ends there.
  writeSystemReg(kHeader64 +
                 "[Software\\\\Wow6432Node\\\\Microsip\\\\Conexi\\xf3n] 1700000000\n"
                 "\"A\\xf1o\"=\"2024\"\n"
                 "\"Ruta\"=\"C:\\\\Microsip datos\"\n"
                 "\n");
  const auto parent = platform().openLocalMachineKey("software\\MICROSIP");
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->subKeyNames(), std::vector<std::string>{"Conexión"});

  const auto key = platform().openLocalMachineKey("SOFTWARE\\microsip\\CONEXIÓN");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->readString("AÑO"), "2024");
  EXPECT_EQ(key->readString("rUTA"), "C:\\Microsip datos");

  // Only letter case is ignored, not accents: Conexion and Conexión are different keys.
  EXPECT_EQ(platform().openLocalMachineKey("SOFTWARE\\Microsip\\Conexion"), nullptr);
}

// A lookup opens the list of connections, then one of them: both come from
// one reading of system.reg, even when Wine replaces the file in between.
TEST_F(WinePrefixTest, KeysBelowAnOpenKeyComeFromTheSameReading) {
  writeSystemReg(kHeader64 +
                 "[Software\\\\Wow6432Node\\\\Microsip\\\\Conexiones\\\\Norte\\\\Respaldo] 1\n"
                 "\"Directorio de datos\"=\"C:\\\\Norte\"\n"
                 "\n");
  const auto list = platform().openLocalMachineKey("Software\\Microsip\\Conexiones");
  ASSERT_NE(list, nullptr);
  // Replaces the file while list is still open. Norte is now gone from the disk and Sur is new, so
  // finding the first and missing the second proves that list still answers from its own reading.
  writeSystemReg(kHeader64 + "[Software\\\\Wow6432Node\\\\Microsip\\\\Conexiones\\\\Sur] 1\n\n");

  const auto norte = list->openSubKey("NORTE\\respaldo");
  ASSERT_NE(norte, nullptr);
  EXPECT_EQ(norte->readString("directorio de datos"), "C:\\Norte");
  EXPECT_EQ(list->openSubKey("Sur"), nullptr);
  EXPECT_EQ(list->openSubKey("Norte\\Otra"), nullptr);
}

// The sections are out of order on purpose. No section names zeta itself, only a key below it, and
// Beta appears twice in different case: the two merge, keep the first spelling, and the value from
// the second is found under it. The alfa section has no time after its bracket, which is allowed.
TEST(WineRegistry, ParentsAreImpliedAndSubkeysSortIgnoringCase) {
  const auto reg = WineRegistry::parse(
      "WINE REGISTRY Version 2\n"
      "[Microsip\\\\Conexiones\\\\zeta\\\\Profunda] 1\n"
      "\n"
      "[Microsip\\\\Conexiones\\\\Beta] 1\n"
      "\n"
      "[Microsip\\\\Conexiones\\\\alfa]\n"
      "\n"
      "[MICROSIP\\\\CONEXIONES\\\\BETA] 1\n"
      "\"Servidor\"=\"otro\"\n"
      "\n"
      "[Microsip\\\\Conexiones\\\\Gamma] 1\n"
      "\n",
      "system.reg");
  EXPECT_FALSE(reg.is64Bit());

  const auto conexiones = reg.openKey("Microsip\\Conexiones");
  ASSERT_NE(conexiones, nullptr);
  EXPECT_EQ(conexiones->subKeyNames(), (std::vector<std::string>{"alfa", "Beta", "Gamma", "zeta"}));

  const auto zeta = reg.openKey("microsip\\conexiones\\ZETA");
  ASSERT_NE(zeta, nullptr);
  EXPECT_EQ(zeta->subKeyNames(), std::vector<std::string>{"Profunda"});

  const auto beta = reg.openKey("Microsip\\Conexiones\\Beta");
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(beta->readString("servidor"), "otro");

  // An empty path opens the root, whose one child shows that the upper-case section did not add a
  // second Microsip.
  const auto root = reg.openKey("");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->subKeyNames(), std::vector<std::string>{"Microsip"});
}

// Wine matches and orders names by UTF-16 unit, each lower-cased only where
// its lower case maps back to it; case folding merges names that Wine keeps
// apart, and UTF-8 order puts characters beyond U+FFFF after full-width ones.
TEST(WineRegistry, NamesMatchAndSortAsWineCompares) {
  // Each name is written once as a key and once as a value inside it, so one case checks both
  // kinds of lookup. For example, U+1E9E lower-cases to ß, but ß does not map back to it, so the
  // two stay apart; U+1FBC and ᾳ map to each other and match.
  struct Case {
    const char* written;
    const char* lookedUp;
    bool same;
  };
  const std::vector<Case> cases = {
      {"ÑANDÚ", "ñandú", true}, {"Σ", "σ", true},       {"µ", "Μ", false},        // micro sign, Greek capital mu
      {"ſ", "S", false},        {"ς", "σ", false},      {"\\x212a", "k", false},  // Kelvin sign
      {"\\x1e9e", "ß", false},  {"\\x1c5", "ǆ", false},                           // title-case Dž
      {"\\x1fbc", "ᾳ", true},  // alpha with prosgegrammeni and with ypogegrammeni
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.written) + " / " + c.lookedUp);
    const auto reg = WineRegistry::parse(
        std::string("WINE REGISTRY Version 2\n[Clave\\\\") + c.written + "]\n\"" + c.written + "\"=\"valor\"\n",
        "system.reg");
    const auto key = reg.openKey(std::string("clave\\") + c.lookedUp);
    EXPECT_EQ(key != nullptr, c.same);
    const auto parent = reg.openKey("clave");
    ASSERT_NE(parent, nullptr);
    // Opens the key by its listed name, which has to work even where lookedUp does not match, so
    // that the value lookup can be checked in every case.
    const auto keyWritten = reg.openKey(std::string("clave\\") + parent->subKeyNames().front());
    ASSERT_NE(keyWritten, nullptr);
    EXPECT_EQ(keyWritten->readString(c.lookedUp), c.same ? "valor" : "");
  }

  const auto reg = WineRegistry::parse(
      "WINE REGISTRY Version 2\n"
      "[Conexiones\\\\SucursalB]\n"
      "[Conexiones\\\\Nota \\xff5a]\n"
      "[Conexiones\\\\Sucursal_2]\n"
      "[Conexiones\\\\Nota \\xd83d\\xde00]\n"
      "[Conexiones\\\\Medidas \\x39c]\n"
      "[Conexiones\\\\Medidas \\xb5]\n",
      "system.reg");
  const auto conexiones = reg.openKey("Conexiones");
  ASSERT_NE(conexiones, nullptr);
  // Nota 😀 comes before Nota ｚ because its first unit, D83D, is below FF5A. Sucursal_2 comes
  // before SucursalB because the underscore, 5F, is compared with a lower-case b, 62; against an
  // upper-case B, 42, the order would turn round.
  EXPECT_EQ(conexiones->subKeyNames(),
            (std::vector<std::string>{"Medidas µ", "Medidas Μ", "Nota 😀", "Nota ｚ", "Sucursal_2", "SucursalB"}));
}

// UTF-8 has no form for a lone surrogate, which Windows allows in a name; the
// key must still open by the name it is listed under.
TEST(WineRegistry, KeyNamedWithALoneSurrogateOpensByItsListedName) {
  // DE00 is the second half of a surrogate pair, here with no first half before it.
  const auto reg = WineRegistry::parse(
      "WINE REGISTRY Version 2\n"
      "[Conexiones\\\\Norte\\xde00] 1\n",
      "system.reg");
  const auto conexiones = reg.openKey("Conexiones");
  ASSERT_NE(conexiones, nullptr);
  const std::vector<std::string> names = conexiones->subKeyNames();
  ASSERT_EQ(names.size(), 1u);
  const auto norte = reg.openKey("Conexiones\\" + names[0]);
  ASSERT_NE(norte, nullptr);
}

TEST(WineRegistry, ValuesReadAsText) {
  // The lines starting with # carry no values and must be passed over. Long runs over three lines,
  // each continued by a backslash at its end, and Dup is written twice in different case.
  const auto reg = WineRegistry::parse(kHeader64 +
                                           "[Valores] 1700000000\n"
                                           "#time=1da0b2c3d4e5f60\n"
                                           "#class=\"Clase\"\n"
                                           "@=\"predeterminado\"\n"
                                           "\"Sz\"=\"hola\"\n"
                                           "\"Expand\"=str(2):\"%ProgramData%\\\\Microsip\"\n"
                                           "\"Cut\"=\"antes\\0despues\"\n"
                                           "\"Dword\"=dword:0000000a\n"
                                           "\"BigDword\"=dword:ffffffff\n"
                                           "\"Bin\"=hex:0a,ff,1b\n"
                                           "\"Long\"=hex:01,02,\\\n"
                                           "  03,04,\\\n"
                                           "  05\n"
                                           "\"HexSz\"=hex(2):41,00,42,00,00,00\n"
                                           "\"Qword\"=hex(b):01,00,00,00,00,00,00,00\n"
                                           "\"Multi\"=str(7):\"a\\0b\\0\"\n"
                                           "\"EmptySz\"=\"\"\n"
                                           "\"EmptyBin\"=hex:\n"
                                           "\"Dup\"=\"primero\"\n"
                                           "\"DUP\"=\"segundo\"\n"
                                           "\"Escapes\"=\"q\\\"b\\\\s\\tt\\n\\e\\x41\\101\\xd83d\\xde00\\[\"\n"
                                           "\"Utf8\"=\"año\"\n"
                                           "\"con \\\"comillas\\\"\"=\"v\"\n"
                                           "\n",
                                       "system.reg");
  const auto key = reg.openKey("valores");
  ASSERT_NE(key, nullptr);

  struct Case {
    const char* name;
    std::string expected;
  };
  // Strings stop at the first NUL, dwords print in decimal and other types as upper-case byte
  // pairs. Multi shows the terminator being added: a, NUL, b, NUL and one more NUL make five
  // units, hence ten bytes. Of two values with the same name the last wins, and a missing value
  // reads as empty text. The expected text of Escapes is split after \x1b because the compiler
  // would take the following A's as further hexadecimal digits.
  const std::vector<Case> cases = {
      {"", "predeterminado"},
      {"Sz", "hola"},
      {"Expand", "%ProgramData%\\Microsip"},
      {"Cut", "antes"},
      {"Dword", "10"},
      {"BigDword", "4294967295"},
      {"Bin", "0A,FF,1B"},
      {"Long", "01,02,03,04,05"},
      {"HexSz", "AB"},
      {"Qword", "01,00,00,00,00,00,00,00"},
      {"Multi", "61,00,00,00,62,00,00,00,00,00"},
      {"EmptySz", ""},
      {"EmptyBin", ""},
      {"Missing", ""},
      {"dup", "segundo"},
      {"Escapes",
       "q\"b\\s\tt\n\x1b"
       "AA\xF0\x9F\x98\x80["},
      {"Utf8", "año"},
      {"con \"comillas\"", "v"},
  };
  for (const Case& c : cases) EXPECT_EQ(key->readString(c.name), c.expected) << "value " << c.name;
}

TEST(RegValueAsText, DataAsWindowsMayStoreIt) {
  struct Case {
    unsigned type;
    std::string data;
    std::string expected;
  };
  // Binary data is given with an explicit length, since a plain literal would end at its first
  // NUL. Two bytes of a dword are still read, lowest first: 01 02 is 1 + 2 * 256 = 513. With no
  // bytes at all the result is empty text, not 0. The last literal is split before b, which would
  // otherwise be read as a hexadecimal digit of \xde.
  const std::vector<Case> cases = {
      {1, test::utf16le("sin fin"), "sin fin"},  // no terminating NUL
      {2, test::utf16le("ab") + "c", "ab"},      // odd trailing byte
      {1, "", ""},
      {4, "", ""},
      {4, std::string("\x01\x02", 2), "513"},
      {3, std::string("\x00\xab", 2), "00,AB"},
      // unpaired surrogates, which Windows turns into U+FFFD
      {1,
       std::string("a\x00\x00\xde"
                   "b\x00\x3d\xd8",
                   8),
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(regValueAsText(RegValue{c.type, c.data}), c.expected) << c.expected;
}

TEST(WineRegistry, BrokenFilesNameTheLine) {
  const std::string head = "WINE REGISTRY Version 2\n[Clave]\n";  // next line is line 3
  struct Case {
    std::string text;
    int line;
  };
  const std::vector<Case> cases = {
      {"", 1},
      {"WINE REGISTRY Version 1\n", 1},
      {"REGEDIT4\n[Clave]\n", 1},
      {"WINE REGISTRY Version 2\n\"fuera\"=\"de clave\"\n", 2},
      {head + "[Sin\\\\cierre\n", 3},
      {head + "[Escapado\\]\n", 3},
      {head + "\"Nombre\" \"valor\"\n", 3},
      {head + "\"Nombre\"\n", 3},
      {head + "\"Nombre=\"valor\"\n", 3},
      {head + "\"Nombre\"=\"sin cerrar\n", 3},
      {head + "\"Nombre\"=\"a\"b\n", 3},
      {head + "\"Nombre\"=str(2):sin comillas\n", 3},
      {head + "\"Nombre\"=str(zz):\"x\"\n", 3},
      {head + "\"Nombre\"=hex:0g\n", 3},
      {head + "\"Nombre\"=hex:123\n", 3},
      {head + "\"Nombre\"=hex:01,,02\n", 3},
      {head + "\"Nombre\"=hex:01,\\\n  02,\\\n  zz\n", 5},
      {head + "\"Nombre\"=dword:\n", 3},
      {head + "\"Nombre\"=dword:xyz\n", 3},
      {head + "\"Nombre\"=dword:123456789\n", 3},
      {head + "\"Nombre\"=qword:1\n", 3},
      {head + "basura\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      WineRegistry::parse(c.text, "system.reg");
      ADD_FAILURE() << "parsed without error";
    } catch (const RegistryFileError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("system.reg: line " + std::to_string(c.line) + ": ", 0), 0u) << e.what();
    }
  }
}

// A damaged file must throw, not return null, because null is the answer for a registry or key
// that is not there.
TEST_F(WinePrefixTest, BrokenSystemRegThrowsFromThePlatform) {
  writeSystemReg(kHeader64 + "[Software\\\\Wow6432Node\\\\Microsip\n");
  EXPECT_THROW(platform().openLocalMachineKey("Software\\Microsip"), RegistryFileError);
}

// Every cut of a valid file is either a registry or a RegistryFileError; the
// sanitizers catch any read past the end.
TEST(WineRegistry, TruncatedFilesNeverCrash) {
  const std::string full = kHeader64 +
                           "[Software\\\\Conexi\\xf3n\\\\\\[x\\]] 1700000000\n"
                           "\"A\\xf1o\"=str(2):\"\\x41\\101\\\\\\\"\"\n"
                           "\"D\"=dword:0000000a\n"
                           "\"H\"=hex(b):01,02,\\\n"
                           "  03\n";
  // The bound is inclusive, so the last pass parses the whole text. The text packs in escapes in
  // names and values, escaped brackets and a continued hex value, so that cuts fall inside each of
  // them.
  for (std::size_t n = 0; n <= full.size(); ++n) {
    try {
      const auto reg = WineRegistry::parse(std::string_view(full).substr(0, n), "system.reg");
      // Null is a valid result here: a cut may parse well and still not hold the key yet.
      if (auto key = reg.openKey("software\\conexión\\[x]")) key->readString("AÑO");
    } catch (const RegistryFileError&) {
    }
  }
}

// One section creates 100001 nested keys. Parsing or freeing them with one call per level could
// exhaust the stack; the freeing is tested when reg goes out of scope at the end.
TEST(WineRegistry, VeryDeepKeyIsParsedAndFreed) {
  std::string text = "WINE REGISTRY Version 2\n[";
  for (int i = 0; i < 100000; ++i) text += "k\\\\";
  text += "fin]\n";
  const auto reg = WineRegistry::parse(text, "system.reg");
  EXPECT_NE(reg.openKey("k\\k\\k"), nullptr);
}

// Goes step by step from no prefix, through a prefix folder without system.reg, to a registry
// holding only its header. Each must give null or empty text without throwing.
TEST_F(WinePrefixTest, NoPrefixOrNoSystemRegMeansNoRegistry) {
  const std::vector<std::string> prefixes = {"", at("no-existe")};
  for (const std::string& prefix : prefixes) {
    SCOPED_TRACE(prefix);
    const WinePlatform wine(prefix);
    EXPECT_EQ(wine.specialFolder(kCsidlCommonAppData), "");
    EXPECT_EQ(wine.openLocalMachineKey("Software"), nullptr);
  }
  dir_.mkdir("drive_c/ProgramData");
  EXPECT_EQ(platform().openLocalMachineKey("Software"), nullptr);

  writeSystemReg(kHeader64);
  EXPECT_EQ(platform().openLocalMachineKey("Software\\Microsip"), nullptr);
}

// The reader looks through a Linux file system, which tells letter cases
// apart and separates with "/"; a Windows one does neither, so these two ask
// something else there.
#ifdef _WIN32
#define SKIP_ON_WINDOWS() GTEST_SKIP() << "letter cases of a Linux file system"
#else
// Expands to nothing, so the test goes on. It is a macro and not a function because GTEST_SKIP
// returns from the function it stands in, which has to be the test body.
#define SKIP_ON_WINDOWS()
#endif

TEST_F(WinePrefixTest, SpecialFolderFindsProgramDataInAnyCase) {
  SKIP_ON_WINDOWS();
  EXPECT_EQ(platform().specialFolder(kCsidlCommonAppData), "");

  // Both parts of the path differ in case from the usual drive_c/ProgramData, and the result must
  // give them as they are on disk.
  dir_.mkdir("Drive_C/programdata");
  EXPECT_EQ(platform().specialFolder(kCsidlCommonAppData), at("Drive_C/programdata"));
  EXPECT_EQ(platform().specialFolder(0x001a), "");  // per-user AppData: not provided
}

// A matching name is not enough: the entry must be a folder.
TEST_F(WinePrefixTest, SpecialFolderIgnoresAFileNamedProgramData) {
  dir_.write("drive_c/ProgramData", "");
  EXPECT_EQ(platform().specialFolder(kCsidlCommonAppData), "");
}

TEST_F(WinePrefixTest, PathsResolveIgnoringCase) {
  SKIP_ON_WINDOWS();
  // a.txt and A.TXT can exist side by side only where the file system tells cases apart.
  dir_.write("Datos/Sub/Empresa.FDB", "x");
  dir_.write("Datos/Sub/a.txt", "x");
  dir_.write("Datos/Sub/A.TXT", "x");
  const std::string root = dir_.path().string();

  struct Case {
    std::string input;
    std::string expected;
  };
  // Each part found on disk takes its real spelling and backslashes become slashes. From the first
  // missing part on, the rest stays as given: DATOS becomes Datos, but falta/empresa.fdb is
  // unchanged. For a.TXT both files match, and A.TXT is the least because A, 41, sorts before a,
  // 61.
  const std::vector<Case> cases = {
      {root + "\\datos\\SUB\\empresa.fdb", root + "/Datos/Sub/Empresa.FDB"},
      {root + "/Datos/Sub/Empresa.FDB", root + "/Datos/Sub/Empresa.FDB"},
      {root + "/DATOS/falta/empresa.fdb", root + "/Datos/falta/empresa.fdb"},
      {root + "/datos/sub/A.TXT", root + "/Datos/Sub/A.TXT"},
      {root + "/datos/sub/a.TXT", root + "/Datos/Sub/A.TXT"},  // two matches: the least one
      {"./datos\\sub", "./Datos/Sub"},
      {"DATOS\\sub\\EMPRESA.fdb", "Datos/Sub/Empresa.FDB"},
      {"", ""},
  };
  // The relative cases need the scratch folder as the current one. Their results stay relative,
  // with a leading ./ only if the input had it.
  const ScopedCwd cwd(dir_.path());
  for (const Case& c : cases) EXPECT_EQ(resolvePathIgnoringCase(c.input), c.expected) << c.input;
  EXPECT_EQ(platform().nativePath("datos\\sub"), "Datos/Sub");
}

// The path is matched without regard to case first; a folder, a missing file and an empty path all
// count as no file.
TEST_F(WinePrefixTest, FileExistsOnlyForFiles) {
  dir_.write("Datos/Empresa.FDB", "x");
  const WinePlatform wine = platform();
  EXPECT_TRUE(wine.fileExists(at("DATOS\\empresa.fdb")));
  EXPECT_FALSE(wine.fileExists(at("datos")));
  EXPECT_FALSE(wine.fileExists(at("datos\\otra.fdb")));
  EXPECT_FALSE(wine.fileExists(""));
}

TEST(WinePlatform, DefaultPrefixFromEnvironment) {
  struct Case {
    const char* wineprefix;
    const char* home;
    std::string expected;
  };
  // WINEPREFIX wins over HOME, but an empty one is passed over. The slash at the end of HOME must
  // not be doubled, and with neither variable the prefix is empty, which the platform treats as no
  // registry.
  const std::vector<Case> cases = {
      {"/opt/wine-microsip", "/home/ana", "/opt/wine-microsip"},
      {"", "/home/ana", "/home/ana/.wine"},
      {nullptr, "/home/ana/", "/home/ana/.wine"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    const ScopedEnv prefix("WINEPREFIX", c.wineprefix);
    const ScopedEnv home("HOME", c.home);
    EXPECT_EQ(WinePlatform::defaultPrefix(), c.expected);
  }
}

// Accents count as differences and so does length: abc is not equal to abcd, although it begins
// it.
TEST(EqualsIgnoringCase, UnicodeAware) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"Conexión", "CONEXIÓN", true},  {"Microsip", "microsip", true}, {"", "", true},
      {"Conexion", "Conexión", false}, {"abc", "abcd", false},
  };
  for (const Case& c : cases) EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace tornavel::settings
