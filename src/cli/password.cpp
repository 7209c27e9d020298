#include "cli/password.h"

#include <cstdlib>

#include "cli/password_platform.h"
#include "db/wipe.h"

namespace tornavel::cli {

std::string obtenContrasena(const std::optional<std::string>& archivo, const std::string& pregunta) {
  std::string contrasena;
  // What is written on the command line for this run wins over what the
  // environment happens to carry; a file that was named and cannot be used
  // is an error, not a reason to fall back on the environment.
  if (archivo)
    contrasena = leeArchivoDeContrasena(*archivo);
  else if (const char* env = std::getenv("ISC_PASSWORD"); env && *env)
    contrasena = env;
  else if (auto tecleada = preguntaEnTerminal(pregunta)) {
    contrasena = *tecleada;
    db::wipe(*tecleada);
  } else
    throw ErrorDeContrasena(
        "no hay contraseña: no hay terminal en la que pedirla; dela en la variable ISC_PASSWORD "
        "o con --contrasena-archivo");
  if (contrasena.empty()) throw ErrorDeContrasena("la contraseña está vacía");
  return contrasena;
}

}  // namespace tornavel::cli
