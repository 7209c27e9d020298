#include "cli/password.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include "cli/password_platform.h"

namespace tornavel::cli {

ErrorDeContrasena contrasenaDemasiadoLarga() {
  return ErrorDeContrasena("la contraseña es demasiado larga: más de " + std::to_string(kLargoDeContrasena) +
                           " bytes");
}

Secret obtenContrasena(const std::optional<std::string>& archivo, const std::string& pregunta) {
  Secret contrasena;
  // What is written on the command line for this run wins over what the
  // environment happens to carry; a file that was named and cannot be used
  // is an error, not a reason to fall back on the environment.
  if (archivo) {
    contrasena = leeArchivoDeContrasena(*archivo);
  } else if (const char* env = std::getenv("ISC_PASSWORD"); env && *env) {
    // The environment's own copy is the caller's, and stays as it was given.
    const std::string_view valor(env);
    if (valor.size() > kLargoDeContrasena) throw contrasenaDemasiadoLarga();
    contrasena = Secret(kLargoDeContrasena);
    contrasena.append(valor);
  } else if (auto tecleada = preguntaEnTerminal(pregunta)) {
    contrasena = std::move(*tecleada);
  } else {
    throw ErrorDeContrasena(
        "no hay contraseña: no hay terminal en la que pedirla; dela en la variable ISC_PASSWORD "
        "o con --contrasena-archivo");
  }
  if (contrasena.empty()) throw ErrorDeContrasena("la contraseña está vacía");
  return contrasena;
}

}  // namespace tornavel::cli
