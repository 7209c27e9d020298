/*
 * Throws an exception inside app::guarded and checks that its message comes out as one error box,
 * with a period added or not according to its last character.
 */
#include "app/errorhandler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/recordingbox.h"

namespace tornavel::test {
namespace {

TEST(DefaultErrorHandler, AppendsAPeriodByTheCharacterRule) {
  // A letter, digit or question mark gets a period; a period, exclamation mark, closing
  // parenthesis or empty text does not.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Falta el archivo", "Falta el archivo."},
      {"Código 12", "Código 12."},
      {"¿Seguro?", "¿Seguro?."},
      {"Listo.", "Listo."},
      {"Cuidado!", "Cuidado!"},
      {"(nada)", "(nada)"},
      {"Año ñ", "Año ñ."},
      {"", ""},
  };
  for (const auto& [message, shown] : cases) {
    RecordingBox box;
    app::guarded(box, [&] { throw std::runtime_error(message); });
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0], (ShownBox{shown, "Tornavel", app::MB_OK | app::MB_ICONERROR}));
  }
}

}  // namespace
}  // namespace tornavel::test
