#include "text/codepage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace tornavel {
namespace {

#ifndef _WIN32
// File names follow whatever locale the process runs under, not a fixed
// encoding: a Linux workstation may run any of them.
TEST(Utf8ToLocale, FollowsTheLocaleOfTheProcess) {
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    ASSERT_NE(std::setlocale(LC_CTYPE, locale), nullptr);
    EXPECT_EQ(utf8ToLocale("/srv/Datos/EMPRESA 1.fdb"), "/srv/Datos/EMPRESA 1.fdb");
  }
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(utf8ToLocale("/srv/Datos ñ/COMPAÑÍA.fdb"), "/srv/Datos ñ/COMPAÑÍA.fdb");
  std::setlocale(LC_CTYPE, previous.c_str());
}

// What the locale cannot hold is refused, never replaced: a "?" would name
// another file, or send another password, without a word. The refusal names
// the first character at fault (unless it belongs to a secret) and the way
// out.
TEST(Utf8ToLocale, RefusesWhatTheLocaleCannotHold) {
  struct Case {
    const char* locale;
    std::string in;
    std::string character;  // empty: the bytes are not UTF-8
    std::string text;       // explain("el valor", false)
    std::string secretText;
  };
  const std::string advice =
      "; use una configuración regional UTF-8, por ejemplo LANG=C.UTF-8 (locale -a dice cuáles hay)";
  const std::string ascii =
      "que la codificación de caracteres de la configuración regional (ANSI_X3.4-1968) no "
      "puede representar" +
      advice;
  const std::vector<Case> cases = {
      {"C", "/srv/Datos ñ/COMPAÑÍA.fdb", "ñ", "el valor tiene «ñ», " + ascii, "el valor tiene un carácter " + ascii},
      {"C", "年", "年", "el valor tiene «年», " + ascii, "el valor tiene un carácter " + ascii},
      {"C.UTF-8", "malformed \xFF here", "", "el valor tiene bytes que no son texto UTF-8 válido" + advice,
       "el valor tiene bytes que no son texto UTF-8 válido" + advice},
      {"C.UTF-8", "cut short \xC3", "", "el valor tiene bytes que no son texto UTF-8 válido" + advice,
       "el valor tiene bytes que no son texto UTF-8 válido" + advice},
      {"C.UTF-8", "overlong \xC0\xAF", "", "el valor tiene bytes que no son texto UTF-8 válido" + advice,
       "el valor tiene bytes que no son texto UTF-8 válido" + advice},
  };
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    ASSERT_NE(std::setlocale(LC_CTYPE, c.locale), nullptr);
    try {
      utf8ToLocale(c.in);
      ADD_FAILURE() << "converted";
    } catch (const NotInLocale& e) {
      EXPECT_EQ(e.character(), c.character);
      EXPECT_EQ(e.explain("el valor", false), c.text);
      EXPECT_EQ(e.explain("el valor", true), c.secretText);
    }
  }
  std::setlocale(LC_CTYPE, previous.c_str());
}
#endif  // Windows names files in UTF-16, and Tornavel never converts to a locale there.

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
      {"accents",
       "Almac\xE9n N\xFA\xF1"
       "ez",
       "Almacén Núñez"},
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
