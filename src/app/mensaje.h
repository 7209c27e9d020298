#pragma once

#include <string>

#include "app/messagebox.h"

namespace tornavel::app {

// Lifts any application-wide pointer first, then shows the box.
int Mensaje(MessageBox& box, const std::string& text, const std::string& caption, unsigned flags);

}  // namespace tornavel::app
