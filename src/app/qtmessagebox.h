#pragma once

#include "app/messagebox.h"

namespace tornavel::app {

// The real box: modal, one OK button, the icon the flags choose. Its owner
// is the active window, if any.
class QtMessageBox : public MessageBox {
 public:
  int show(const std::string& text, const std::string& caption, unsigned flags) override;
};

}  // namespace tornavel::app
