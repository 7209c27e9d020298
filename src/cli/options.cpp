/*
 * Turns the argument list into filled Options, or a UsageError, in three passes. Words are first
 * cut into a command name and a map of options, judged only by whether each option exists and
 * takes a value. The journal's path and request are then copied out, ahead of any check against
 * the command, so that a later refusal still finds them filled. Last, the command is looked up,
 * its options are checked against it and their values parsed. A new command option has to be
 * entered by hand in the sets, the value reader and the help text.
 */
#include "cli/options.h"

#include <algorithm>
#include <map>
#include <set>

#include "text/integer.h"

namespace tornavel::cli {
namespace {

// One row ties the word typed to its Command and to the options it accepts; an option outside both
// this set and kCommon is refused for that command.
struct CommandSpec {
  const char* name;
  Command command;
  std::set<std::string> options;  // beyond the ones every command takes
};

const std::vector<CommandSpec>& commands() {
  static const std::vector<CommandSpec> kCommands = {
      {"enviar", Command::kQueue, {"--desde", "--hasta", "--concepto", "--almacen", "--simular"}},
      {"no-enviar", Command::kUnqueue, {"--simular"}},
      {"pendientes", Command::kCountQueued, {}},
  };
  return kCommands;
}

// Accepted with whichever command is given, so the rows above leave them out.
const std::set<std::string> kCommon = {"--carpeta", "--contrasena-archivo", "--registro"};
// Membership here makes split() take a value, from after the '=' or from the next argument. An
// option in neither this set nor kWithoutValue is unknown.
const std::set<std::string> kWithValue = {"--desde",   "--hasta",    "--concepto",          "--almacen",
                                          "--carpeta", "--registro", "--contrasena-archivo"};
// The options a journal line repeats, in its order.
const std::vector<std::string> kRequested = {"--desde",   "--hasta",   "--concepto",          "--almacen",
                                             "--simular", "--carpeta", "--contrasena-archivo"};
const std::set<std::string> kWithoutValue = {"--simular", "--help", "--version"};

// A filter is an integer id, read as the window's combos read theirs.
inventory::Filter parseId(const std::string& option, const std::string& value) {
  // Text that does not parse as a 32-bit integer is a usage error that quotes the value as typed.
  const std::optional<std::int32_t> id = parseInteger(value);
  if (!id)
    throw UsageError("identificador no válido en " + option + ": \"" + value + "\" (se espera un número entero)");
  return inventory::filterOf(*id);
}

// The arguments as given: the command's name, and each option with its
// value ("" for one that takes none), each option given once.
struct Arguments {
  std::map<std::string, std::string> values;
  std::string commandName;
};

// Into `a`, which keeps what was read before a fault.
void split(const std::vector<std::string>& args, Arguments& a) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A bare "--" counts as a plain word, not as an end-of-options mark. A single dash does too,
    // which is why "-1" can follow --concepto as its value.
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      if (!a.commandName.empty()) throw UsageError("argumento de más: \"" + arg + "\"");
      a.commandName = arg;
      continue;
    }
    // Only the first '=' divides: "--carpeta=a=b" gives --carpeta the value "a=b". Without one,
    // find returns npos and substr keeps the whole argument as the name.
    const std::size_t equals = arg.find('=');
    const std::string option = arg.substr(0, equals);
    if (kWithoutValue.count(option)) {
      if (equals != std::string::npos) throw UsageError("la opción " + option + " no lleva valor");
    } else if (!kWithValue.count(option)) {
      throw UsageError("opción desconocida: " + option);
    }
    // Tested before the value is read, so the first value stays in the map: after "--registro a
    // --registro b" the refusal can still be journalled in a.
    if (a.values.count(option)) throw UsageError("la opción " + option + " se dio más de una vez");
    std::string value;
    if (kWithValue.count(option)) {
      if (equals != std::string::npos)
        value = arg.substr(equals + 1);
      else if (i + 1 < args.size())
        value = args[++i];
      else
        throw UsageError("falta el valor de " + option);
    }
    a.values[option] = value;
  }
}

// What the journal needs of the arguments read so far.
void describe(const Arguments& a, Options& o) {
  // An empty path is not passed on as a journal to open; readValues() refuses it later with its
  // own message.
  if (const auto it = a.values.find("--registro"); it != a.values.end() && !it->second.empty()) o.journal = it->second;
  o.request.clear();
  if (!a.commandName.empty()) o.request.push_back(a.commandName);
  // Walks the fixed list, not the map, so typing order does not show: "enviar --simular --hasta
  // 2026-01-31 --desde=2026-01-01" yields enviar, --desde, 2026-01-01, --hasta, 2026-01-31,
  // --simular.
  for (const std::string& option : kRequested) {
    const auto it = a.values.find(option);
    if (it == a.values.end()) continue;
    o.request.push_back(option);
    if (kWithValue.count(option)) o.request.push_back(it->second);
  }
}

// The values of the command's options, each checked, into `o`.
void readValues(Options& o, std::map<std::string, std::string>& values) {
  // A missing date and a malformed one get different messages; the target is assigned only once
  // the date has parsed.
  auto dateOption = [&](const char* option, std::chrono::year_month_day& target) {
    const auto it = values.find(option);
    if (it == values.end()) throw UsageError(std::string("falta ") + option + " AAAA-MM-DD");
    const auto day = parseDate(it->second);
    if (!day)
      throw UsageError(std::string("fecha no válida en ") + option + ": \"" + it->second + "\" (se espera AAAA-MM-DD)");
    target = *day;
  };
  // Only kQueue requires dates. For the other commands parseOptions() has already refused --desde
  // and --hasta, so both fields keep their defaults.
  if (o.command == Command::kQueue) {
    dateOption("--desde", o.from);
    dateOption("--hasta", o.to);
  }
  // Each lookup with [] follows a count() that found the key, so it never inserts an empty entry.
  if (values.count("--concepto")) o.inventoryConcept = parseId("--concepto", values["--concepto"]);
  if (values.count("--almacen")) o.warehouse = parseId("--almacen", values["--almacen"]);
  o.simulate = values.count("--simular") > 0;
  if (values.count("--carpeta")) {
    if (values["--carpeta"].empty()) throw UsageError("--carpeta necesita una carpeta");
    o.folder = values["--carpeta"];
  }
  if (values.count("--contrasena-archivo")) {
    if (values["--contrasena-archivo"].empty()) throw UsageError("--contrasena-archivo necesita un archivo");
    o.passwordFile = values["--contrasena-archivo"];
  }
  if (values.count("--registro") && values["--registro"].empty()) throw UsageError("--registro necesita un archivo");
}

}  // namespace

std::optional<std::chrono::year_month_day> parseDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  // Checking every digit first means the stoi calls below cannot throw or meet a sign or a space.
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  const int y = std::stoi(text.substr(0, 4));
  const unsigned m = static_cast<unsigned>(std::stoi(text.substr(5, 2)));
  const unsigned d = static_cast<unsigned>(std::stoi(text.substr(8, 2)));
  // Building the date checks nothing; ok() then rejects days the calendar lacks, so 2026-02-30
  // fails while 2028-02-29 passes.
  const std::chrono::year_month_day day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  // Firebird's dates begin with the year 1.
  if (y < 1 || !day.ok()) return std::nullopt;
  return day;
}

// On a refusal the partly filled Options are lost with the exception; a caller that needs the
// journal uses the overload below.
Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  parseOptions(args, o);
  return o;
}

void parseOptions(const std::vector<std::string>& args, Options& o) {
  Arguments a;
  try {
    // Fills `a` in place, so the handler can describe what came before the fault and rethrow the
    // same error.
    split(args, a);
  } catch (const UsageError&) {
    describe(a, o);
    throw;
  }
  describe(a, o);
  auto& [values, commandName] = a;
  // Comes before the command checks, so --help works with no command or an unknown one, and wins
  // over --version. Faults found by split(), such as an unknown option, are still refused first.
  if (values.count("--help")) {
    o.command = Command::kHelp;
    return;
  }
  if (values.count("--version")) {
    o.command = Command::kVersion;
    return;
  }
  if (commandName.empty()) throw UsageError("falta la orden: enviar, no-enviar o pendientes");
  const auto command =
      std::find_if(commands().begin(), commands().end(), [&](const CommandSpec& x) { return commandName == x.name; });
  if (command == commands().end()) throw UsageError("orden desconocida: \"" + commandName + "\"");
  o.command = command->command;
  // The map is sorted, so with several unsuitable options the alphabetically first is named:
  // "pendientes --simular --desde x" complains of --desde.
  for (const auto& [option, value] : values)
    if (!kCommon.count(option) && !command->options.count(option))
      throw UsageError("la opción " + option + " no vale para la orden " + commandName);
  readValues(o, values);
}

// Printed as it stands, line breaks included. Commands, password order and exit statuses are
// repeated here by hand and must change along with commands(), obtainPassword() and ExitStatus.
std::string helpText() {
  return R"(Uso: tornavel [ORDEN [OPCIONES]]

Sin argumentos, Tornavel abre su ventana. Con una orden trabaja sin ventana,
desde la carpeta de Sondel, con la misma conexión y el mismo acceso (SYSDBA):

  tornavel enviar --desde AAAA-MM-DD --hasta AAAA-MM-DD [--concepto ID] [--almacen ID] [--simular]
      Pone en la cola de Sondel los documentos de inventarios fechados entre
      las dos fechas (ambas incluidas); con --concepto o --almacen, solo los
      de ese concepto y de ese almacén (ID: su número; -1, todos).
  tornavel no-enviar [--simular]
      Saca de la cola todos los documentos de inventarios.
  tornavel pendientes
      Dice cuántos documentos de inventarios hay ahora en la cola.

Opciones:
  --simular                  hace el cambio, dice cuántos documentos tocaría
                             y lo deshace: ninguna fila queda cambiada, pero
                             los generadores (secuencias) que avancen los
                             disparadores de la cola no vuelven atrás
  --carpeta DIR              trabaja como si se iniciara en DIR, la carpeta de
                             Sondel (si no se da, la carpeta actual)
  --contrasena-archivo ARCH  lee la contraseña de ARCH, un archivo normal,
                             suyo o de root, que solo su dueño puede leer
                             (chmod 600)
  --registro ARCH            añade a ARCH una línea por ejecución: cuándo,
                             equipo, usuario, orden, documentos, resultado y
                             estado (nunca la contraseña); si no se puede
                             escribir, no se hace nada
  --help                     muestra esta ayuda
  --version                  muestra la versión

La contraseña de SYSDBA nunca va en la línea de órdenes. Se toma, en este
orden: del archivo que nombra --contrasena-archivo, si se da (un archivo que
no se puede leer o no es seguro es un error, aunque esté ISC_PASSWORD); si
no, de la variable de entorno ISC_PASSWORD; si no, se pide en la terminal sin
mostrarla.

Estado de salida:
  0  hecho: el cambio se confirmó, se simuló o se contó la cola
  1  error inesperado
  2  uso: orden, opción, fecha o identificador no válidos
  3  configuración: archivo de Sondel o catálogo de conexiones de Microsip
  4  conexión: sin contraseña, o el acceso a la base de datos falló
  5  operación: falló y se deshizo entera
  6  no se puede escribir el registro (--registro): no se hizo nada
  7  salida: no se pudo escribir el resultado; lo hecho no se deshizo
)";
}

}  // namespace tornavel::cli
