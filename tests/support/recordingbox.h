#pragma once
// A message box that the tests read instead of the operator: it records every
// box and, when asked, does something while the box is "up".

#include <functional>
#include <string>
#include <vector>

#include "app/messagebox.h"

namespace tornavel::test {

struct ShownBox {
  std::string text;
  std::string caption;
  unsigned flags = 0;
  bool operator==(const ShownBox&) const = default;
};

class RecordingBox : public app::MessageBox {
 public:
  int show(const std::string& text, const std::string& caption, unsigned flags) override;

  std::vector<ShownBox> shown;
  // Runs while a box is up, before it is closed.
  std::function<void(const ShownBox&)> whileUp;
};

std::ostream& operator<<(std::ostream& os, const ShownBox& b);

}  // namespace tornavel::test
