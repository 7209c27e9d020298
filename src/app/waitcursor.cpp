/*
 * Maps the database's busy hooks onto Qt's stack of override cursors.
 */
#include "app/waitcursor.h"

#include <QApplication>

#include "db/database.h"

namespace tornavel::app {

void installWaitCursor() {
  // Each set needs its own restore.
  db::setBusyHooks(
      {[] { QApplication::setOverrideCursor(Qt::WaitCursor); }, [] { QApplication::restoreOverrideCursor(); }});
}

void removeWaitCursor() { db::setBusyHooks({}); }

}  // namespace tornavel::app
