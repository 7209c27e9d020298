// The lists' own rules, without a server: texts cut by characters to their
// fields, and the value rule of the combos over the records' ids.

#include "inventory/lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tornavel::inventory {
namespace {

// Some characters of more than one byte, each counted as one: é (2 bytes),
// € (3) and 😀 (4).
std::string many(const std::string& character, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += character;
  return s;
}

TEST(Lists, TextsAreCutByCharactersToTheirFields) {
  struct Case {
    const char* what;
    std::string name;
    std::size_t field;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"shorter", "Centro", 50, "Centro"},
      {"exactly the field", many("a", 50), 50, many("a", 50)},
      {"one more", many("a", 51), 50, many("a", 50)},
      {"empty", "", 7, ""},
      {"more bytes than the field, as many characters", many("é", 50), 50, many("é", 50)},
      {"two-byte characters past the field", many("é", 60), 50, many("é", 50)},
      {"three-byte characters", "Caja " + many("€", 120), 100, "Caja " + many("€", 95)},
      {"four-byte characters", many("😀", 8), 7, many("😀", 7)},
      {"a long character just past the end", many("a", 7) + "€", 7, many("a", 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cutText(c.name, c.field), c.stored);
  }

  ConceptList concepts;
  concepts.Open();
  concepts.Append(3, "Entrada", many("ñ", 60));
  concepts.Append(4, "Entradas", "Compra");
  ASSERT_EQ(concepts.records().size(), 2u);
  EXPECT_EQ(concepts.records()[0].Nombre, many("ñ", kConceptNameSize));
  EXPECT_EQ(concepts.records()[1].Tipo, "Entrada");  // cut at 7
  WarehouseList warehouses;
  warehouses.Open();
  warehouses.Append(9, "Almacén " + many("ó", 100));
  ASSERT_EQ(warehouses.records().size(), 1u);
  EXPECT_EQ(warehouses.records()[0].Nombre, "Almacén " + many("ó", kWarehouseNameSize - 8));
}

// A list keeps its texts in blocks of 64 KiB: names that fill one to its
// last byte, or leave it one byte short of the next name, stay whole, and
// the next name starts a block of its own (under the sanitizers, a byte
// written past a block's end stops the test).
TEST(Lists, NamesThatFillATextBlockExactlyStayWhole) {
  constexpr std::size_t kBlock = std::size_t{64} << 10;
  struct Case {
    const char* what;
    std::size_t room;  // left in the first block before the last name
    std::size_t last;  // the last name's length
  };
  const std::vector<Case> cases = {
      {"the last name fills the block exactly", 60, 60},
      {"the last name is one byte too long for it", 60, 61},
      {"one byte left, a name of two", 1, 2},
      {"one byte left, a name of one", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WarehouseList warehouses;
    warehouses.Open();
    std::vector<std::string> names;
    // Names of 100 bytes up to the room left, then one of what remains.
    for (std::size_t used = 0; used < kBlock - c.room;) {
      const std::size_t n = std::min<std::size_t>(100, kBlock - c.room - used);
      names.push_back(std::string(n, static_cast<char>('a' + names.size() % 26)));
      used += n;
    }
    names.push_back(std::string(c.last, 'Z'));
    names.push_back("siguiente");
    for (std::size_t i = 0; i < names.size(); ++i) warehouses.Append(static_cast<std::int32_t>(i), names[i]);
    ASSERT_EQ(warehouses.records().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(warehouses.records()[i].Nombre, names[i]) << i;
  }
}

TEST(Lists, DisplayNameShowsTheFirst45CharactersOfTheName) {
  struct Case {
    std::string type, name, shown;
  };
  const std::vector<Case> cases = {
      {"E", "Compra", "Entrada - Compra"},
      {"S", "Venta", "Salida  - Venta"},
      {"S", many("é", 50), "Salida  - " + many("é", 45)},
      {"E", many("€", 44) + "xy", "Entrada - " + many("€", 44) + "x"},
      {"e", "Compra", ""},
      {"", "Compra", ""},
      {"E ", "Compra", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.name);
    EXPECT_EQ(NomTipo({1, c.type, c.name}), c.shown);
  }
}

TEST(Lists, AValueNamesARecordOnlyByItsIdText) {
  const std::vector<std::int32_t> ids = {7, -4, 0, 2147483647, -2147483648};
  struct Case {
    std::string value;
    std::optional<std::size_t> at;
  };
  const std::vector<Case> cases = {
      {"7", 0},   {"-4", 1},  {"0", 2},   {"2147483647", 3},  {"-2147483648", 4},
      {"8", {}},  {"07", {}}, {"+7", {}}, {" 7", {}},         {"7 ", {}},
      {"-0", {}}, {"", {}},   {"7a", {}}, {"2147483648", {}}, {"0x7", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.value + "\"");
    EXPECT_EQ(findId(c.value, ids), c.at);
    // While the list is open the value is kept only when it names a record;
    // a closed list keeps any.
    EXPECT_EQ(lookupValue(c.value, true, ids), c.at ? c.value : "-1");
    EXPECT_EQ(lookupValue(c.value, false, ids), c.value);
  }
  EXPECT_EQ(lookupValue("-1", true, ids), "-1");
  EXPECT_EQ(lookupValue("7", true, {}), "-1");
}

}  // namespace
}  // namespace tornavel::inventory
