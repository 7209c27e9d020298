#pragma once
// Every word the program says to the operator goes through a message box.
// The window is given one, so that tests can read and answer the boxes.

#include <string>

namespace tornavel::app {

// Flags as the Windows message box takes them; the program uses OK alone
// with one of two icons.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  // Shows a modal box and returns when the operator has closed it, with the
  // identifier of the button that closed it.
  virtual int show(const std::string& text, const std::string& caption, unsigned flags) = 0;
};

}  // namespace tornavel::app
