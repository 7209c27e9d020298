/*
 * Pauses the busy action and clears override cursors before the modal box opens.
 */
#include "app/mensaje.h"

#include <QApplication>

#include "db/database.h"

namespace tornavel::app {

int Mensaje(MessageBox& box, const std::string& text, const std::string& caption, unsigned flags) {
  db::BusyAction::pause();
  // Overrides stack, so a single restore could merely uncover another.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }
  return box.show(text, caption, flags);
}

}  // namespace tornavel::app
