#pragma once

#include <string>

#include "app/messagebox.h"

namespace tornavel::app {

// Every box of a press comes after the press's wait cursor is lifted; a
// later call into the database sets it again.
class IdleBox : public MessageBox {
 public:
  explicit IdleBox(MessageBox& inner) : inner_(inner) {}
  int show(const std::string& text, const std::string& caption, unsigned flags) override;

 private:
  MessageBox& inner_;
};

}  // namespace tornavel::app
