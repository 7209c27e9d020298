#include "settings/codepage.h"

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

}  // namespace
}  // namespace tornavel
