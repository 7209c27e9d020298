#include "cli/password.h"

#include <cstdlib>

#include "cli/password_platform.h"
#include "db/wipe.h"

namespace tornavel::cli {

std::string obtenContrasena(const std::optional<std::string>& archivo, const std::string& pregunta) {
  std::string contrasena;
  if (const char* env = std::getenv("ISC_PASSWORD"); env && *env)
    contrasena = env;
  else if (archivo)
    contrasena = leeArchivoDeContrasena(*archivo);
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
