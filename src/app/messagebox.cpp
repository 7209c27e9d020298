#include "app/messagebox.h"

#include <QApplication>
#include <exception>

#include "db/database.h"
#include "db/ending.h"
#include "inventory/queue.h"

namespace tornavel::app {

int Mensaje(MessageBox& box, const std::string& text, const std::string& caption, unsigned flags) {
  db::BusyAction::pause();
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }
  return box.show(text, caption, flags);
}

int IdleBox::show(const std::string& text, const std::string& caption, unsigned flags) {
  // Once the program has been asked to end, nobody is left to read a box:
  // it is not shown, and the program goes on to its end.
  if (db::ending::requested()) return IDOK;
  db::BusyAction::pause();
  return inner_.show(text, caption, flags);
}

// The operator accepts the count by closing its box: OK is its only button.
bool BoxReport::count(inventory::Operation op, std::int64_t count) {
  box_.show(inventory::queueMessage(op, count), "Aviso", MB_OK | MB_ICONINFORMATION);
  return true;
}

// The count was the operator's to read; a change that was rolled back is
// told why.
void BoxReport::tell(const inventory::Outcome& outcome) {
  if (outcome.kind == inventory::Outcome::Kind::kRolledBack || outcome.kind == inventory::Outcome::Kind::kRefused)
    box_.show(outcome.error, "Error", MB_OK | MB_ICONERROR);
}

void installWaitCursor() {
  db::setBusyHooks(
      {[] { QApplication::setOverrideCursor(Qt::WaitCursor); }, [] { QApplication::restoreOverrideCursor(); }});
}

void removeWaitCursor() { db::setBusyHooks({}); }

std::string uncaughtErrorText(std::string message) {
  // Bytes compare like characters here: every byte of a multi-byte UTF-8
  // character is above ".".
  if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.')) message += '.';
  return message;
}

void reportUncaught(MessageBox& box, const std::string& message) {
  box.show(uncaughtErrorText(message), kApplicationTitle, MB_OK | MB_ICONERROR);
}

void guarded(MessageBox& box, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    reportUncaught(box, e.what());
  } catch (...) {
    reportUncaught(box, "Error desconocido");
  }
}

}  // namespace tornavel::app
