/*
 * Pins down how a value is picked out of the bytes of an INI file, with Windows' reading of such
 * files as the model. A table of small files runs through profileString, one test per row,
 * covering the choice of section and key, trimming and quotes, encodings and the length limit.
 * IniFile is then tested on real files, where a default comes into play: it replaces a key that is
 * absent, but not one that is present and empty.
 */
#include "settings/ini.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tempdir.h"

namespace tornavel::settings {
namespace {

using std::string_literals::operator""s;

struct Case {
  const char* name;
  // Raw bytes, not text: the encoding is part of what is tested, while section, key and expected
  // are UTF-8.
  std::string file;
  std::string section;
  std::string key;
  std::string expected;
};

// The mark at the start of the file decides how it is decoded. Without one, the rows expect code
// page 1252, where byte F1 is "ñ" and 80 is the euro sign.
const std::string kUtf16Bom = "\xFF\xFE";
const std::string kUtf8Bom = "\xEF\xBB\xBF";
const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units

// Google Test finds this overload through the namespace of Case and prints the row's name on
// failure, not the bytes of the structure.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> cases() {
  // The value is cut at 2047 UTF-16 units, after its quotes are removed. With 2045 letters the
  // emoji's two units just fit (2047); with 2046 they would reach 2048, so the whole emoji goes
  // and 2046 letters remain. The row with a NUL needs the s suffix, since a plain literal would
  // end the file's contents at that byte.
  return {
      {"Plain", "[Db]\nHost=srv1\n", "Db", "Host", "srv1"},
      {"SectionCaseIgnored", "[dB]\nHost=srv1\n", "DB", "Host", "srv1"},
      {"KeyCaseIgnored", "[Db]\nhOsT=srv1\n", "Db", "HOST", "srv1"},
      {"FirstSectionWins", "[Db]\nPort=1\n[Other]\n[DB]\nHost=late\nPort=2\n", "Db", "Host", ""},
      {"FirstSectionWinsValue", "[Db]\nPort=1\n[DB]\nPort=2\n", "Db", "Port", "1"},
      {"FirstKeyWins", "[Db]\nHost=a\nHOST=b\n", "Db", "Host", "a"},
      {"Trimmed", "  [ \tDb\t ]  \n \t Host \t=\t srv 1 \t\n", "Db", "Host", "srv 1"},
      {"DoubleQuotes", "[Db]\nHost=\" srv1 \"\n", "Db", "Host", " srv1 "},
      {"SingleQuotes", "[Db]\nHost= 'srv1' \n", "Db", "Host", "srv1"},
      {"MismatchedQuotesKept", "[Db]\nHost=\"srv1'\n", "Db", "Host", "\"srv1'"},
      {"LoneQuoteKept", "[Db]\nHost=\"\n", "Db", "Host", "\""},
      {"OnlyOnePairRemoved", "[Db]\nHost=\"\"x\"\"\n", "Db", "Host", "\"x\""},
      {"CommentLine", "[Db]\n ;Host=no\nHost=yes\n", "Db", "Host", "yes"},
      {"InlineSemicolonKept", "[Db]\nHost=a ;x\n", "Db", "Host", "a ;x"},
      {"InlineHashKept", "[Db]\nHost=a #x\n", "Db", "Host", "a #x"},
      {"LineWithoutEqualsIsNoKey", "[Db]\nHost\n", "Db", "Host", ""},
      {"LineWithoutEqualsDoesNotHide", "[Db]\nHost\nHost=b\n", "Db", "Host", "b"},
      {"KeyEndsAtFirstEquals", "[Db]\nPath=a=b\n", "Db", "Path", "a=b"},
      {"EmptyValue", "[Db]\nHost=\nHost=b\n", "Db", "Host", ""},
      {"CrLf", "[Db]\r\nHost=srv1\r\nPort=3050\r\n", "Db", "Host", "srv1"},
      {"CrOnly", "[Db]\rHost=srv1\rPort=3050", "Db", "Port", "3050"},
      {"KeyBeforeAnySection", "Host=x\n[Db]\n", "Db", "Host", ""},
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
      {"Utf16Bom",
       kUtf16Bom + test::utf16le("[Db]\r\nName=Espa\xC3\xB1"
                                 "a " +
                                 kEmoji + "\r\n"),
       "Db", "Name",
       "Espa\xC3\xB1"
       "a " +
           kEmoji},
      {"Utf16OddLength", kUtf16Bom + test::utf16le("[Db]\nName=x") + "\x41", "Db", "Name", "x"},
      {"NulEndsValue", "[Db]\nName=ab\0cd\n"s, "Db", "Name", "ab"},
      {"Cut2047", "[Db]\nName=" + std::string(3000, 'x') + "\n", "Db", "Name", std::string(2047, 'x')},
      {"Cut2047AfterQuotes", "[Db]\nName=\"" + std::string(2047, 'x') + "\"\n", "Db", "Name", std::string(2047, 'x')},
      {"CutKeepsWholePair", kUtf8Bom + "[Db]\nName=" + std::string(2045, 'x') + kEmoji + "\n", "Db", "Name",
       std::string(2045, 'x') + kEmoji},
      {"CutDropsHalfPair", kUtf8Bom + "[Db]\nName=" + std::string(2046, 'x') + kEmoji + "\n", "Db", "Name",
       std::string(2046, 'x')},
      {"MissingSection", "[Db]\nHost=a\n", "Nope", "Host", ""},
      {"MissingKey", "[Db]\nHost=a\n[Other]\nPort=1\n", "Db", "Port", ""},
      {"EmptyFile", "", "Db", "Host", ""},
  };
}

class ProfileStringTest : public testing::TestWithParam<Case> {};

TEST_P(ProfileStringTest, ReadsLikeWindows) {
  const Case& c = GetParam();
  EXPECT_EQ(profileString(c.file, c.section, c.key), c.expected);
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

// A path that cannot be read as a file is no error: lookups behave as if the file were empty and
// return the default, or an empty text when none is given.
TEST(IniFileTest, MissingFileOrDirectoryIsEmpty) {
  test::TempDir dir;
  EXPECT_EQ(IniFile((dir.path() / "none.ini").string()).readString("Db", "Host", "d"), "d");
  const auto folder = dir.mkdir("sondel.ini");
  EXPECT_EQ(IniFile(folder.string()).readString("Db", "Host"), "");
}

}  // namespace
}  // namespace tornavel::settings
