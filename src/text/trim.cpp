/*
 * Strips bytes up to 0x20 from both ends of a text, as a view or as a copy.
 */
#include "text/trim.h"

namespace tornavel {

std::string_view trimControlsView(std::string_view s) {
  // Text that is all blanks ends with b == e, an empty view.
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::string trimControls(std::string_view s) { return std::string(trimControlsView(s)); }

}  // namespace tornavel
