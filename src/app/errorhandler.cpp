#include "app/errorhandler.h"

#include <exception>

namespace tornavel::app {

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
