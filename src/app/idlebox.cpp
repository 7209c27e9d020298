#include "app/idlebox.h"

#include "db/database.h"
#include "db/ending.h"

namespace tornavel::app {

int IdleBox::show(const std::string& text, const std::string& caption, unsigned flags) {
  // Once the program has been asked to end, nobody is left to read a box:
  // it is not shown, and the program goes on to its end.
  if (db::ending::requested()) return IDOK;
  db::BusyAction::pause();
  return inner_.show(text, caption, flags);
}

}  // namespace tornavel::app
