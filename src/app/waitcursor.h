#pragma once

namespace tornavel::app {

// The database's busy hooks for the window: the application-wide wait cursor.
void installWaitCursor();
void removeWaitCursor();

}  // namespace tornavel::app
