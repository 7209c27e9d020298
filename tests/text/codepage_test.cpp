#include "text/codepage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace tornavel {
namespace {

// File names follow whatever locale the process runs under, not a fixed
// encoding: a Linux workstation may run any of them.
TEST(Utf8ToLocale, FollowsTheLocaleOfTheProcess) {
  struct Case {
    const char* locale;
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"C.UTF-8", "/srv/Datos ñ/COMPAÑÍA.fdb", "/srv/Datos ñ/COMPAÑÍA.fdb"},
      {"C", "/srv/Datos ñ/COMPAÑÍA.fdb", "/srv/Datos ?/COMPA??A.fdb"},
      {"C.UTF-8", "malformed \xFF here", "malformed ? here"},
  };
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    ASSERT_NE(std::setlocale(LC_CTYPE, c.locale), nullptr);
    EXPECT_EQ(utf8ToLocale(c.in), c.out);
  }
  std::setlocale(LC_CTYPE, previous.c_str());
}

// Both ways between Windows-1252 and UTF-8: plain ASCII, accented and
// typographic characters, and text that mixes them, so that a shortcut for
// one kind never changes what the other gives.
TEST(CodePage, ConvertsBothWays) {
  struct Case {
    const char* what;
    std::string ansi;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"plain ASCII, control characters and NUL included", std::string("Centro\t01\0x", 11),
       std::string("Centro\t01\0x", 11)},
      {"accents", "Almac\xE9n N\xFA\xF1""ez", "Almacén Núñez"},
      {"only the last byte is not ASCII", "Almacen\xE9", "Almacené"},
      {"the euro sign and typographic quotes", "\x80 \x93x\x94", "€ “x”"},
      {"bytes Windows leaves undefined pass through", "a\x81z", "a\xC2\x81z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ansiToUtf8(c.ansi), c.utf8);
    EXPECT_EQ(utf8ToAnsi(c.utf8), c.ansi);
  }
  EXPECT_EQ(utf8ToAnsi("日本 ok"), "?? ok");  // characters the code page lacks
}

}  // namespace
}  // namespace tornavel
