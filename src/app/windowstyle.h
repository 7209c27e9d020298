#pragma once
// Where the window departs from the platform's style: one style for the
// controls that need it, living as long as the application.

class QStyle;

namespace tornavel::app {

// The platform's style, except that a password box shows "*" for each
// character and a combo drops its list down under itself rather than as a
// menu over it.
QStyle* windowStyle();

}  // namespace tornavel::app
