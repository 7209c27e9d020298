// The command line is checked before anything is read or opened: what it
// accepts and the one line it says when it refuses.

#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tornavel::cli {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// Checks how a command line becomes an Options or a refusal. The dates are tried first on their
// own through parseDate, which answers with an empty optional instead of throwing. parseOptions is
// then tried on whole command lines: the accepted ones are compared field by field, the refused
// ones by the exact text of the UsageError. Those texts are part of what is checked, so rewording
// a message means changing its case here.
TEST(ParseDate, OnlyRealCalendarDaysInIsoForm) {
  // Year 0000 is refused although std::chrono counts it as a valid year. "+026-12-14" has the
  // right length and its dashes in place, so only a check that every other character is a digit
  // catches it; a number parser that takes a sign would not.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"2026-12-14", true},
      {"2024-02-29", true},
      {"0001-01-01", true},
      {"9999-12-31", true},
      {"2023-02-29", false},
      {"2026-13-01", false},
      {"2026-04-31", false},
      {"0000-01-01", false},
      {"2026-1-01", false},
      {"14/12/2026", false},
      {"2026-12-14 ", false},
      {"", false},
      {"+026-12-14", false},
      {"2026-12-1x", false},
      // Wrong only where the second dash goes.
      {"2026-12/01", false},
      {"2026-12.01", false},
      {"2026-12001", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(parseDate(text).has_value(), ok) << text;
  // The cases above check only whether there is a date; this one checks that the parts land in the
  // right places.
  EXPECT_EQ(*parseDate("2024-02-29"), year{2024} / month{2} / day{29});
}

TEST(ParseOptions, AcceptsEachCommandWithItsOptions) {
  // Values come both ways, after "=" and as the next argument, and the two may be mixed in one
  // command line.
  const Options e = parseOptions({"enviar", "--desde", "2026-12-01", "--hasta=2026-12-31", "--concepto", "07",
                                  "--almacen=-1", "--simular", "--carpeta", "/srv/sondel"});
  EXPECT_EQ(e.command, Command::kQueue);
  EXPECT_EQ(e.from, year{2026} / month{12} / day{1});
  EXPECT_EQ(e.to, year{2026} / month{12} / day{31});
  // "07" is read as the decimal number 7; the leading zero has no meaning here.
  EXPECT_EQ(e.inventoryConcept, 7);
  // "-1" was given, yet the field is empty, just as if the option had been left out.
  EXPECT_EQ(e.warehouse, std::nullopt);
  EXPECT_TRUE(e.simulate);
  EXPECT_EQ(e.folder, "/srv/sondel");
  EXPECT_FALSE(e.passwordFile);

  // Options may come before the command; unfiltered is "-1", as in the window.
  const Options n = parseOptions({"--contrasena-archivo", "clave", "no-enviar"});
  // "clave" is taken as the option's value, so the command is the first word that belongs to no
  // option.
  EXPECT_EQ(n.command, Command::kUnqueue);
  EXPECT_EQ(n.passwordFile, "clave");
  EXPECT_EQ(n.inventoryConcept, std::nullopt);
  EXPECT_FALSE(n.simulate);

  EXPECT_EQ(parseOptions({"pendientes"}).command, Command::kCountQueued);
  // Help takes the place of the command, even when it comes after it.
  EXPECT_EQ(parseOptions({"pendientes", "--help"}).command, Command::kHelp);
  EXPECT_EQ(parseOptions({"--version"}).command, Command::kVersion);
  // As in GNU tools.
  EXPECT_EQ(parseOptions({"-h"}).command, Command::kHelp);
  EXPECT_EQ(parseOptions({"enviar", "-h"}).command, Command::kHelp);
  // A range of one day.
  const Options day = parseOptions({"enviar", "--desde", "2026-12-05", "--hasta", "2026-12-05"});
  // Equal ends are a valid range; it is refused only when the first day is later than the last.
  EXPECT_EQ(day.from, day.to);
}

TEST(ParseOptions, RefusesWithOneLineSayingWhat) {
  // Where a line has more than one fault, the message shows which check comes first. "--simular"
  // alone reports the missing command and not a misplaced option, and "borrar -h" reports an extra
  // argument and not an unknown command. "1 or 1=1" starts with a digit, so the whole value must
  // be a number and not just its beginning; "99999999999" is all digits and is refused for its
  // size.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "falta la orden: enviar, no-enviar, pendientes, conceptos o almacenes"},
      {{"--simular"}, "falta la orden: enviar, no-enviar, pendientes, conceptos o almacenes"},
      {{"borrar"}, "orden desconocida: \"borrar\""},
      {{"pendientes", "no-enviar"}, "argumento de más: \"no-enviar\""},
      {{"no-enviar", "--password", "x"}, "opción desconocida: --password"},
      {{"no-enviar", "--simular=si"}, "la opción --simular no lleva valor"},
      {{"pendientes", "--simular"}, "la opción --simular no vale para la orden pendientes"},
      {{"no-enviar", "--desde", "2026-12-01"}, "la opción --desde no vale para la orden no-enviar"},
      {{"enviar", "--hasta", "2026-12-01"}, "falta --desde AAAA-MM-DD"},
      {{"enviar", "--desde", "2026-12-01"}, "falta --hasta AAAA-MM-DD"},
      {{"enviar", "--desde", "2026-12-01", "--hasta"}, "falta el valor de --hasta"},
      {{"enviar", "--desde", "01/12/2026", "--hasta", "2026-12-31"},
       "fecha no válida en --desde: \"01/12/2026\" (se espera AAAA-MM-DD)"},
      {{"enviar", "--desde", "2026-12-01", "--desde", "2026-12-02", "--hasta", "2026-12-31"},
       "la opción --desde se dio más de una vez"},
      {{"enviar", "--desde", "2026-12-01", "--hasta", "2026-12-31", "--concepto", "1 or 1=1"},
       "identificador no válido en --concepto: \"1 or 1=1\" (se espera un número entero)"},
      {{"enviar", "--desde", "2026-12-01", "--hasta", "2026-12-31", "--almacen", "99999999999"},
       "identificador no válido en --almacen: \"99999999999\" (se espera un número entero)"},
      {{"pendientes", "--carpeta="}, "--carpeta necesita una carpeta"},
      {{"enviar", "--desde", "2024-03-31", "--hasta", "2024-03-01"},
       "el rango de fechas está al revés: --desde 2024-03-31 es posterior a --hasta 2024-03-01"},
      // Beside --help or --version only an order may stand.
      {{"--version", "extra"}, "argumento de más: \"extra\""},
      {{"borrar", "-h"}, "argumento de más: \"borrar\""},
      {{"pendientes", "extra"}, "argumento de más: \"extra\""},
      {{"-x", "pendientes"}, "opción desconocida: -x"},
  };
  for (const auto& [args, message] : cases) {
    std::string all;
    for (const std::string& a : args) all += a + " ";
    try {
      parseOptions(args);
      ADD_FAILURE() << "accepted: " << all;
    } catch (const UsageError& e) {
      // The arguments are added to the failure's text because the loop sets no trace of its own.
      EXPECT_EQ(std::string(e.what()), message) << all;
    }
  }
}

}  // namespace
}  // namespace tornavel::cli
