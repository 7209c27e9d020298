// The settings file comes from Sondel and may be anything: ANSI, UTF-8 with a
// BOM or UTF-16LE with a BOM, damaged or not an INI file at all. Whatever it
// holds, a value must come back as well-formed UTF-8 that fits the Windows
// reader's 2048-character buffer.

#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "settings/ini.h"

namespace {

using tornavel::fuzz::require;
using tornavel::settings::kProfileValueMax;
using tornavel::settings::profileString;

std::string checkedValue(std::string_view file, std::string_view section, std::string_view key) {
  const std::string value = profileString(file, section, key);
  const long units = tornavel::fuzz::utf16Units(value);
  require(units >= 0, "value is not well-formed UTF-8", value);
  require(static_cast<std::size_t>(units) <= kProfileValueMax, "value longer than 2047 UTF-16 units");
  // A value is one line of a C string.
  require(value.find_first_of(std::string_view("\0\r\n", 3)) == std::string::npos, "value holds a NUL or a line break",
          value);
  return value;
}

struct Lookup {
  std::string_view section, key;
  // The same names as Windows compares them: blanks around them and the
  // letter case of ASCII do not matter.
  std::string_view sectionVariant, keyVariant;
};

constexpr Lookup kLookups[] = {
    {"sondel_cliente", "conexion", " SONDEL_CLIENTE\t", "Conexion "},
    {"sondel_cliente", "empresa", "Sondel_Cliente", "\tEMPRESA"},
    {"sondel_cliente", "db_empresa", "sondel_cliente ", "DB_Empresa"},
    {"servidor_sondel", "conexion", "SERVIDOR_SONDEL", " conexion"},
    {"servidor_sondel", "empresa", " servidor_sondel", "empresa\t"},
    {"Secci\xC3\xB3n", "A\xC3\xB1o", " SECCI\xC3\xB3N ", "A\xC3\xB1O"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  for (const Lookup& l : kLookups) {
    const std::string value = checkedValue(file, l.section, l.key);
    require(checkedValue(file, l.sectionVariant, l.keyVariant) == value,
            "blanks or ASCII case in the names changed the value", value);
  }
  return 0;
}
