#pragma once
// What the command line asks for, checked before anything is read or opened.

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "inventory/queue.h"

namespace tornavel::cli {

// Exit statuses, one per class of failure, so that a script can tell what
// went wrong without reading the text.
enum Estado : int {
  kHecho = 0,          // committed, simulated or counted
  kInesperado = 1,     // anything the other classes do not name
  kUso = 2,            // the command line itself is wrong
  kConfiguracion = 3,  // Sondel's settings or Microsip's catalogue
  kConexion = 4,       // no password, or the login failed
  kOperacion = 5,      // the statement failed and was rolled back
};

// --help and --version stand in for the command: they run instead of it.
enum class Orden { kEnviar, kNoEnviar, kPendientes, kAyuda, kVersion };

struct Opciones {
  Orden orden = Orden::kAyuda;  // until a command is read
  std::chrono::year_month_day desde{};
  std::chrono::year_month_day hasta{};
  inventory::Filter concepto;  // none for all
  inventory::Filter almacen;
  bool simular = false;
  std::optional<std::string> carpeta;
  std::optional<std::string> contrasenaArchivo;
};

// A command line that cannot be run; the message is one Spanish line.
class ErrorDeUso : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name. Throws ErrorDeUso.
Opciones leeOpciones(const std::vector<std::string>& args);

// "AAAA-MM-DD", a real calendar day; nothing otherwise.
std::optional<std::chrono::year_month_day> leeFecha(const std::string& text);

// The usage text, with the commands, the password sources and the exit statuses.
std::string textoDeAyuda();

}  // namespace tornavel::cli
