#pragma once
// An id is written into a statement's text or taken from the command line
// only as the 32-bit integer it stands for; each caller words the refusal of
// anything else its own way.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tornavel {

// The integer `text` spells exactly (an optional "-", digits, nothing else,
// within 32 bits); nothing otherwise.
std::optional<std::int32_t> parseInteger(std::string_view text);

// The decimal text of that integer; nothing otherwise.
std::optional<std::string> integerText(std::string_view text);

}  // namespace tornavel
