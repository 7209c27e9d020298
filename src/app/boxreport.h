#pragma once

#include <cstdint>

#include "app/messagebox.h"
#include "inventory/report.h"

namespace tornavel::app {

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

}  // namespace tornavel::app
