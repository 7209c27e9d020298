/*
 * Turns text into a 32-bit integer through std::from_chars.
 */
#include "text/integer.h"

#include <charconv>

namespace tornavel {

std::optional<std::int32_t> parseInteger(std::string_view text) {
  std::int32_t id = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, id);
  // "12a" parses as 12 but stops at the "a", so ptr differs from end.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return id;
}

}  // namespace tornavel
