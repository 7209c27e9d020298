#include "app/boxreport.h"

#include "inventory/queue.h"

namespace tornavel::app {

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

}  // namespace tornavel::app
