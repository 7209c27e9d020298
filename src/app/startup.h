#pragma once

namespace tornavel::app {

// The whole program: the application object, the window, the event loop.
// Always returns 0, the program's only exit status.
int runTornavel(int argc, char** argv);

// Fonts the window is designed for, where the machine has them but the
// font system does not list them (Wine's Tahoma).
void registerDesignFonts();

// The window's font, Tahoma of 8 points, as the font of the whole application.
void useDesignFont();

}  // namespace tornavel::app
