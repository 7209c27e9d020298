#include "cli/password.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include "cli/password_platform.h"

namespace tornavel::cli {

PasswordError passwordTooLong() {
  return PasswordError("la contraseña es demasiado larga: más de " + std::to_string(kMaxPasswordBytes) + " bytes");
}

Secret obtainPassword(const std::optional<std::string>& file, const std::string& prompt) {
  Secret password;
  // What is written on the command line for this run wins over what the
  // environment happens to carry; a file that was named and cannot be used
  // is an error, not a reason to fall back on the environment.
  if (file) {
    password = readPasswordFile(*file);
  } else if (const char* env = std::getenv("ISC_PASSWORD"); env && *env) {
    // The environment's own copy is the caller's, and stays as it was given.
    const std::string_view value(env);
    if (value.size() > kMaxPasswordBytes) throw passwordTooLong();
    password = Secret(kMaxPasswordBytes);
    password.append(value);
  } else if (auto typed = askAtTerminal(prompt)) {
    password = std::move(*typed);
  } else {
    throw PasswordError(
        "no hay contraseña: no hay terminal en la que pedirla; dela en la variable ISC_PASSWORD "
        "o con --contrasena-archivo");
  }
  if (password.empty()) throw PasswordError("la contraseña está vacía");
  return password;
}

}  // namespace tornavel::cli
