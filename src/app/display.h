#pragma once
// Qt ends the process with an abort when its platform cannot open a display.
// Start-up then asks which displays could not be opened, so that the program
// can say so and end normally.

#include <optional>
#include <string>

namespace tornavel::app {

// Whether the platform Qt would choose from the environment can be opened:
// nothing when it can (or when there is nothing to try beforehand), otherwise
// a Spanish line for standard error naming every display that was tried.
std::optional<std::string> displayProblem();

}  // namespace tornavel::app
