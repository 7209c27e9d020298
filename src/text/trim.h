#pragma once
// Blanks and control characters around a value are not part of it: a user
// name, a "name=value" line of a parameter block, a number read as text.

#include <string>
#include <string_view>

namespace tornavel {

// `s` without the bytes up to and including the space at either end.
std::string trimControls(std::string_view s);
// The same bytes, without a copy: for a line that holds a password.
std::string_view trimControlsView(std::string_view s);

}  // namespace tornavel
