#pragma once
// The default error handler: what an event handler lets escape is told to
// the operator in a box, and the program goes on.

#include <functional>
#include <string>

#include "app/messagebox.h"

namespace tornavel::app {

// The program's title, caption of the default error handler's box.
inline constexpr const char* kApplicationTitle = "Tornavel";

// The text the default error handler shows for an error's message: "." is
// appended when the last character comes after "." in the character table.
std::string uncaughtErrorText(std::string message);

// Reports an error that escaped an event handler.
void reportUncaught(MessageBox& box, const std::string& message);

// Runs an event handler; whatever escapes it goes to the default error
// handler and the program goes on with the next event.
void guarded(MessageBox& box, const std::function<void()>& handler);

}  // namespace tornavel::app
