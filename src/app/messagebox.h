#pragma once
// Every word the program says to the operator goes through a message box.
// The window is given one, so that tests can read and answer the boxes.

#include <cstdint>
#include <functional>
#include <string>

#include "inventory/report.h"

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

// Lifts any application-wide pointer first, then shows the box.
int Mensaje(MessageBox& box, const std::string& text, const std::string& caption, unsigned flags);

// Every box of a press comes after the press's wait cursor is lifted; a
// later call into the database sets it again.
class IdleBox : public MessageBox {
 public:
  explicit IdleBox(MessageBox& inner) : inner_(inner) {}
  int show(const std::string& text, const std::string& caption, unsigned flags) override;

 private:
  MessageBox& inner_;
};

// The queue operations speak to the operator in boxes: the count under
// "Aviso", and then, once the operation has ended, why it failed under
// "Error" (tell).
class BoxReport : public inventory::Report {
 public:
  explicit BoxReport(MessageBox& box) : box_(box) {}
  bool count(inventory::Operation op, std::int64_t count) override;
  void tell(const inventory::Outcome& outcome);

 private:
  MessageBox& box_;
};

// The database's busy hooks for the window: the application-wide wait cursor.
void installWaitCursor();
void removeWaitCursor();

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
