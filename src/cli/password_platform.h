#pragma once
// The parts of getting the password that each operating system does its own
// way: the terminal without echo, and who may read a file.

#include <optional>
#include <string>

#include "text/secret.h"

namespace tornavel::cli {

// Shows `prompt` and reads one line without echo from the terminal the
// program runs in. Nothing when there is no such terminal.
std::optional<Secret> askAtTerminal(const std::string& prompt);

}  // namespace tornavel::cli
