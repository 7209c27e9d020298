#include "settings/ini.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/tempdir.h"

namespace tornavel::settings {
namespace {

using std::string_literals::operator""s;

// What a lookup finds: a value, or nothing (kMissing).
using Found = std::optional<std::string>;
const Found kMissing = std::nullopt;

struct Case {
  const char* name;
  std::string file;
  std::string section;
  std::string key;
  Found expected;
  // Windows reads memory past the file's end here: its answer is not the
  // file's, and only the program's own reader is held to the expectation.
  bool pastTheEnd = false;
};

const std::string kUtf16Bom = "\xFF\xFE";
const std::string kUtf8Bom = "\xEF\xBB\xBF";
const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
const std::string kReplacement = "\xEF\xBF\xBD";

// Google Test finds this overload through the namespace of Case and prints the row's name on
// failure, not the bytes of the structure.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string utf16be(std::string_view utf8) {
  std::string out = test::utf16le(utf8);
  for (std::size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
  return out;
}

std::vector<Case> cases() {
  const std::string x2045(2045, 'x'), x2046(2046, 'x'), x2047(2047, 'x'), x2048(2048, 'x');
  return {
      {"Plain", "[Db]\nHost=srv1\n", "Db", "Host", "srv1"},
      // Names: blanks around them and ASCII letter case do not count.
      {"SectionCaseIgnored", "[dB]\nHost=srv1\n", "DB", "Host", "srv1"},
      {"KeyCaseIgnored", "[Db]\nhOsT=srv1\n", "Db", "HOST", "srv1"},
      {"BlanksAroundTheAskedNames", "[Db]\nHost=a\n", " Db ", "\tHost\t", "a"},
      {"AccentedNamesAndValue",
       "[Conexi\xF3n]\nA\xF1o=Espa\xF1"
       "a\n",
       "Conexi\xC3\xB3n", "A\xC3\xB1o",
       "Espa\xC3\xB1"
       "a"},
      // Letters beyond ASCII are compared as they are: Wine's reader, which
      // Sondel reads with on Linux, folds ASCII alone.
      {"AccentedKeyInOtherCase", "[Db]\nA\xF1o=2026\n", "Db", "A\xC3\x91O", kMissing},
      {"AccentedSectionInOtherCase", "[Se\xF1or]\nk=x\n", "SE\xC3\x91OR", "k", kMissing},
      {"FirstSectionWins", "[Db]\nPort=1\n[Other]\n[DB]\nHost=late\nPort=2\n", "Db", "Host", kMissing},
      {"FirstSectionWinsValue", "[Db]\nPort=1\n[DB]\nPort=2\n", "Db", "Port", "1"},
      {"FirstKeyWins", "[Db]\nHost=a\nHOST=b\n", "Db", "Host", "a"},
      // Blanks: tab to carriage return, ^Z and the space.
      {"Trimmed", "  [ \tDb\t ]  \n \t Host \t=\t srv 1 \t\n", "Db", "Host", "srv 1"},
      {"ControlBlanksTrimmed",
       "[Db]\n\x0C"
       "Host\x0B=\x0Bsrv\x1A\n",
       "Db", "Host", "srv"},
      {"NoBreakSpaceIsNoBlank",
       "[Db]\nHost=\xA0"
       "a\xA0\n",
       "Db", "Host",
       "\xC2\xA0"
       "a\xC2\xA0"},
      {"DoubleQuotes", "[Db]\nHost=\" srv1 \"\n", "Db", "Host", " srv1 "},
      {"SingleQuotes", "[Db]\nHost= 'srv1' \n", "Db", "Host", "srv1"},
      {"MismatchedQuotesKept", "[Db]\nHost=\"srv1'\n", "Db", "Host", "\"srv1'"},
      {"LoneQuoteKept", "[Db]\nHost=\"\n", "Db", "Host", "\""},
      {"TwoQuotesAreEmpty", "[Db]\nHost=\"\"\n", "Db", "Host", ""},
      {"OnlyOnePairRemoved", "[Db]\nHost=\"\"x\"\"\n", "Db", "Host", "\"x\""},
      // A line that starts with ";" holds a key no other name matches.
      {"CommentLine", "[Db]\n ;Host=no\nHost=yes\n", "Db", "Host", "yes"},
      {"CommentIsAKeyOfItsOwnName", "[Db]\n;Host=no\n", "Db", ";Host", "no"},
      {"InlineSemicolonKept", "[Db]\nHost=a ;x\n", "Db", "Host", "a ;x"},
      {"InlineHashKept", "[Db]\nHost=a #x\n", "Db", "Host", "a #x"},
      {"LineWithoutEqualsIsNoValue", "[Db]\nHost\n", "Db", "Host", kMissing},
      {"LineWithoutEqualsHidesTheKey", "[Db]\nHost\nHost=b\n", "Db", "Host", kMissing},
      {"KeyEndsAtFirstEquals", "[Db]\nPath=a=b\n", "Db", "Path", "a=b"},
      {"EmptyValue", "[Db]\nHost=\nHost=b\n", "Db", "Host", ""},
      // Headers: the name runs to the last "]"; without one it is no header.
      {"HeaderEndsAtTheLastBracket", "[a]b] x\nHost=srv\n", "a]b", "Host", "srv"},
      {"UnclosedBracketIsNoHeader", "[Db\nHost=srv\n", "Db", "Host", kMissing},
      {"UnclosedBracketKeepsTheSection", "[Db]\n[Other\nHost=srv\n", "Db", "Host", "srv"},
      {"KeyBeforeAnySection", "Host=x\n[Db]\n", "Db", "Host", kMissing},
      {"KeyBeforeAnySectionIsInTheUnnamedOne", "Host=x\n[Db]\n", "", "Host", "x"},
      {"EmptyHeaderComesAfterTheUnnamedSection", "[]\nHost=a\n", "", "Host", kMissing},
      // Lines.
      {"CrLf", "[Db]\r\nHost=srv1\r\nPort=3050\r\n", "Db", "Host", "srv1"},
      {"CrOnly", "[Db]\rHost=srv1\rPort=3050", "Db", "Port", "3050"},
      {"BlankLines", "\r\n\r\n \t\r\n[Db]\r\n\r\n\r\nHost=a", "Db", "Host", "a"},
      // Encodings: ANSI, else what the BOM says.
      {"Cp1252",
       "[Db]\nName=Espa\xF1"
       "a \x80\n",
       "Db", "Name",
       "Espa\xC3\xB1"
       "a \xE2\x82\xAC"},
      {"Cp1252Undefined", "[Db]\nName=\x81\x9D\n", "Db", "Name", "\xC2\x81\xC2\x9D"},
      {"Cp1252SectionName", "[Se\xF1or]\nName=x\n", "Se\xC3\xB1or", "Name", "x"},
      {"Utf8Bom",
       kUtf8Bom + "[Db]\nName=Espa\xC3\xB1"
                  "a\n",
       "Db", "Name",
       "Espa\xC3\xB1"
       "a"},
      {"Utf8BomInvalid",
       kUtf8Bom + "[Db]\nName=a\xFF"
                  "b\n",
       "Db", "Name",
       "a\xEF\xBF\xBD"
       "b"},
      {"Utf8BomAlone", kUtf8Bom, "Db", "Name", kMissing},
      {"Utf16Bom",
       kUtf16Bom + test::utf16le("[Db]\r\nName=Espa\xC3\xB1"
                                 "a " +
                                 kEmoji + "\r\n"),
       "Db", "Name",
       "Espa\xC3\xB1"
       "a " +
           kEmoji},
      {"Utf16BigEndianBom", "\xFE\xFF" + utf16be("[Db]\r\nName=A\xC3\xB1o\r\n"), "Db", "Name", "A\xC3\xB1o"},
      {"Utf16WithoutBomIsAnsi", test::utf16le("[Db]\r\nName=x\r\n"), "Db", "Name", kMissing},
      {"Utf16OddLength", kUtf16Bom + test::utf16le("[Db]\nName=x") + "\x41", "Db", "Name", "x", true},
      {"Utf16OddLengthAfterTheLine", kUtf16Bom + test::utf16le("[Db]\nName=x\n") + "\x41", "Db", "Name", "x"},
      {"NulEndsValue", "[Db]\nName=ab\0cd\n"s, "Db", "Name", "ab"},
      // The buffer of 2048 characters, its terminating NUL among them.
      {"Exactly2047", "[Db]\nName=" + x2047 + "\n", "Db", "Name", x2047},
      {"Cut2047", "[Db]\nName=" + std::string(3000, 'x') + "\n", "Db", "Name", x2047},
      {"Cut2046AfterQuotes", "[Db]\nName=\"" + x2046 + "\"\n", "Db", "Name", x2046},
      // The closing quote did not fit: the copy's last character goes instead.
      {"Cut2047AfterQuotes", "[Db]\nName=\"" + x2047 + "\"\n", "Db", "Name", x2046},
      {"Cut2048AfterQuotes", "[Db]\nName=\"" + x2048 + "\"\n", "Db", "Name", x2047},
      {"CutKeepsWholePair", kUtf8Bom + "[Db]\nName=" + x2045 + kEmoji + "\n", "Db", "Name", x2045 + kEmoji},
      // The cut counts UTF-16 units and may split a pair; the half left is no character.
      {"CutSplitsAPair", kUtf8Bom + "[Db]\nName=" + x2046 + kEmoji + "\n", "Db", "Name", x2046 + kReplacement},
      {"MissingSection", "[Db]\nHost=a\n", "Nope", "Host", kMissing},
      {"MissingKey", "[Db]\nHost=a\n[Other]\nPort=1\n", "Db", "Port", kMissing},
      {"EmptyFile", "", "Db", "Host", kMissing},
  };
}

class ProfileStringTest : public testing::TestWithParam<Case> {};

// The program's own reader, and the file's reader of the system the test
// runs on: on Windows (and under Wine) GetPrivateProfileStringW.
TEST_P(ProfileStringTest, ReadsLikeWindows) {
  const Case& c = GetParam();
  EXPECT_EQ(findProfileString(c.file, c.section, c.key), c.expected) << "the program's own reader";
  EXPECT_EQ(profileString(c.file, c.section, c.key), c.expected.value_or(""));
#ifdef _WIN32
  if (c.pastTheEnd) return;
#endif
  test::TempDir dir;
  const auto path = dir.write("prueba.ini", c.file);
  EXPECT_EQ(IniFile(path.string()).find(c.section, c.key), c.expected) << "the system's reader of the file";
}

// Row names become part of the test names, so they must be unique and made of letters and digits,
// without spaces.
INSTANTIATE_TEST_SUITE_P(Rules, ProfileStringTest, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(IniFileTest, ReadsFileAndFallsBackToDefault) {
  test::TempDir dir;
  // Port is present without a value and User is absent, the two situations a default has to tell
  // apart.
  const auto path = dir.write("sondel.ini", "[Db]\r\nHost=srv1\r\nPort=\r\n");
  const IniFile ini(path.string());
  EXPECT_EQ(ini.readString("DB", "host"), "srv1");
  EXPECT_EQ(ini.readString("Db", "Port", "3050"), "");  // present but empty: not the default
  EXPECT_EQ(ini.readString("Db", "User", "SYSDBA"), "SYSDBA");
}

TEST(IniFileTest, MissingFileOrDirectoryIsEmpty) {
  test::TempDir dir;
  EXPECT_EQ(IniFile((dir.path() / "none.ini").string()).readString("Db", "Host", "d"), "d");
  const auto folder = dir.mkdir("sondel.ini");
  EXPECT_EQ(IniFile(folder.string()).readString("Db", "Host"), "");
}

#ifdef _WIN32
// A registry key made for one test and removed, with all it holds, when the
// test ends.
class ScratchKey {
 public:
  ScratchKey(HKEY root, std::wstring path, REGSAM view = 0) : root_(root), path_(std::move(path)), view_(view) {
    status_ = RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_, nullptr, &key_, nullptr);
  }
  ~ScratchKey() {
    if (status_ != ERROR_SUCCESS) return;
    RegDeleteTreeW(key_, nullptr);
    RegCloseKey(key_);
    RegDeleteKeyExW(root_, path_.c_str(), view_, 0);
  }
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  LONG status() const { return status_; }
  // A text value `name` (nullptr: the default value) of the key's `subKey`, made as needed.
  LONG set(const wchar_t* subKey, const wchar_t* name, const std::wstring& text) const {
    return RegSetKeyValueW(key_, subKey, name, REG_SZ, text.c_str(),
                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }

 private:
  HKEY root_;
  std::wstring path_;
  REGSAM view_;
  HKEY key_ = nullptr;
  LONG status_;
};

// An administrator may have Windows keep a settings file's section in the
// registry (IniFileMapping): Windows' reader follows the mapping, which no
// reader of the file's bytes can.
TEST(IniFileTest, FollowsWindowsMappingOfTheFileToTheRegistry) {
  const std::wstring id = std::to_wstring(GetCurrentProcessId());
  const std::wstring fileName = L"tornavel-mapeo-" + id + L".ini";
  const std::wstring values = L"Software\\Tornavel-prueba-" + id;
  const ScratchKey mapping(HKEY_LOCAL_MACHINE,
                           L"Software\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\" + fileName,
                           KEY_WOW64_64KEY);
  if (mapping.status() == ERROR_ACCESS_DENIED) GTEST_SKIP() << "mapping a file needs an administrator";
  ASSERT_EQ(mapping.status(), ERROR_SUCCESS);
  ASSERT_EQ(mapping.set(L"sondel_cliente", nullptr, L"USR:" + values), ERROR_SUCCESS);
  const ScratchKey section(HKEY_CURRENT_USER, values);
  ASSERT_EQ(section.set(nullptr, L"conexion", L"DEL_REGISTRO"), ERROR_SUCCESS);

  test::TempDir dir;
  const auto path = dir.write(std::string(fileName.begin(), fileName.end()),
                              "[sondel_cliente]\r\nconexion=DEL_ARCHIVO\r\nempresa=PRUEBA\r\n");
  const IniFile ini(path.string());
  EXPECT_EQ(ini.find("sondel_cliente", "conexion"), "DEL_REGISTRO");
  // A mapped section is read from the registry alone.
  EXPECT_EQ(ini.find("sondel_cliente", "empresa"), kMissing);
}
#endif

}  // namespace
}  // namespace tornavel::settings
