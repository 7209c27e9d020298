#pragma once
// An id is taken from a combo's value or the command line only as the 32-bit
// integer it spells exactly; each caller words the refusal of anything else
// its own way.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tornavel {

// The integer `text` spells exactly (an optional "-", digits, nothing else,
// within 32 bits); nothing otherwise.
std::optional<std::int32_t> parseInteger(std::string_view text);

}  // namespace tornavel
