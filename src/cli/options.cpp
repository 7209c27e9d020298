#include "cli/options.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string_view>

#include "text/integer.h"

namespace tornavel::cli {
namespace {

struct OrderSpec {
  const char* name;
  Command command;
  const char* help;  // its lines in the usage text, below its synopsis
};

const OrderSpec kOrders[] = {
    {"enviar", Command::kQueue,
     "Pone en la cola de Sondel los documentos de inventarios fechados entre\n"
     "las dos fechas (ambas incluidas); con --concepto o --almacen, solo los\n"
     "de ese concepto y de ese almacén (ID: su número; -1, todos)."},
    {"no-enviar", Command::kUnqueue, "Saca de la cola todos los documentos de inventarios."},
    {"pendientes", Command::kCountQueued,
     "Dice cuántos documentos de inventarios hay ahora en la cola (las filas y,\n"
     "si un documento está más de una vez, cuántos documentos distintos)."},
    {"conceptos", Command::kListConcepts,
     "Lista los conceptos de inventarios: su ID y su nombre, como los muestra\n"
     "la ventana. No cambia nada."},
    {"almacenes", Command::kListWarehouses,
     "Lista los almacenes: su ID y su nombre; el predeterminado lleva además\n"
     "\"predeterminado\". No cambia nada."},
};

constexpr unsigned orderBit(Command c) { return 1u << static_cast<unsigned>(c); }
constexpr unsigned kQueueOnly = orderBit(Command::kQueue);
constexpr unsigned kChanging = orderBit(Command::kQueue) | orderBit(Command::kUnqueue);
constexpr unsigned kEveryOrder =
    kChanging | orderBit(Command::kCountQueued) | orderBit(Command::kListConcepts) | orderBit(Command::kListWarehouses);

// Reads a given option's value into the options; the option's name is passed
// for the messages.
using ReadValue = void (*)(Options&, const std::string& option, const std::string& value);

constexpr unsigned kRequired = 1;   // the orders that take it cannot do without it
constexpr unsigned kJournaled = 2;  // the journal's orden= repeats it

// Everything the parser, the usage text and the journal know of an option.
struct OptionSpec {
  const char* name;
  const char* value;  // the value's name in the usage text; none for an option that takes no value
  unsigned orders;    // the orders that take it; none for --help and --version, which stand in for one
  unsigned traits;    // of kRequired and kJournaled
  ReadValue read;
  const char* help;  // its lines under "Opciones:"; none when the order's synopsis says it all
};

std::chrono::year_month_day dateValue(const std::string& option, const std::string& value) {
  const auto day = parseDate(value);
  if (!day) throw UsageError("fecha no válida en " + option + ": \"" + value + "\" (se espera AAAA-MM-DD)");
  return *day;
}

// A filter is an integer id, read as the window's combos read theirs.
inventory::Filter idValue(const std::string& option, const std::string& value) {
  const std::optional<std::int32_t> id = parseInteger(value);
  if (!id)
    throw UsageError("identificador no válido en " + option + ": \"" + value + "\" (se espera un número entero)");
  return inventory::filterOf(*id);
}

std::string pathValue(const std::string& option, const std::string& value, const char* what) {
  if (value.empty()) throw UsageError(option + " necesita " + what);
  return value;
}

// The order of the rows is the order of the synopses, of the journal's
// orden= and of the options in the usage text.
const OptionSpec kOptions[] = {
    {"--desde", "AAAA-MM-DD", kQueueOnly, kRequired | kJournaled,
     [](Options& o, const std::string& n, const std::string& v) { o.from = dateValue(n, v); }, nullptr},
    {"--hasta", "AAAA-MM-DD", kQueueOnly, kRequired | kJournaled,
     [](Options& o, const std::string& n, const std::string& v) { o.to = dateValue(n, v); }, nullptr},
    {"--concepto", "ID", kQueueOnly, kJournaled,
     [](Options& o, const std::string& n, const std::string& v) { o.inventoryConcept = idValue(n, v); }, nullptr},
    {"--almacen", "ID", kQueueOnly, kJournaled,
     [](Options& o, const std::string& n, const std::string& v) { o.warehouse = idValue(n, v); }, nullptr},
    {"--simular", nullptr, kChanging, kJournaled,
     [](Options& o, const std::string&, const std::string&) { o.simulate = true; },
     "hace el cambio, dice cuántos documentos tocaría\n"
     "y lo deshace: ninguna fila queda cambiada, pero\n"
     "los generadores (secuencias) que avancen los\n"
     "disparadores de la cola no vuelven atrás"},
    {"--detalle", nullptr, kChanging, kJournaled,
     [](Options& o, const std::string&, const std::string&) { o.detail = true; },
     "antes de la cuenta, una línea por fila de la cola\n"
     "que se puso o se sacó: ID del documento, fecha\n"
     "(AAAA-MM-DD), ID del concepto e ID del almacén,\n"
     "separados por tabuladores (de un documento que ya\n"
     "no existe, solo su ID)"},
    {"--solo-nuevos", nullptr, kQueueOnly, kJournaled,
     [](Options& o, const std::string&, const std::string&) { o.onlyNew = true; },
     "pone solo los documentos que aún no están en la\n"
     "cola, y dice cuántos dejó porque ya estaban"},
    {"--carpeta", "DIR", kEveryOrder, kJournaled,
     [](Options& o, const std::string& n, const std::string& v) { o.folder = pathValue(n, v, "una carpeta"); },
     "lee la configuración de Sondel en DIR, su\n"
     "carpeta (si no se da, en la carpeta actual); las\n"
     "demás rutas se leen siempre desde la carpeta en\n"
     "la que se inició la orden"},
    {"--contrasena-archivo", "ARCH", kEveryOrder, kJournaled,
     [](Options& o, const std::string& n, const std::string& v) { o.passwordFile = pathValue(n, v, "un archivo"); },
     "lee la contraseña de ARCH, un archivo normal,\n"
     "suyo o de root, que solo su dueño puede leer\n"
     "(chmod 600)"},
    // Named to the journal before anything is checked (see describe); here it
    // is only checked.
    {"--registro", "ARCH", kEveryOrder, 0,
     [](Options&, const std::string& n, const std::string& v) { pathValue(n, v, "un archivo"); },
     "añade a ARCH una línea por ejecución: cuándo,\n"
     "equipo, usuario, orden, documentos, resultado y\n"
     "estado (nunca la contraseña); si no se puede\n"
     "escribir, no se hace nada"},
    {"--help", nullptr, 0, 0, nullptr, "muestra esta ayuda"},
    {"--version", nullptr, 0, 0, nullptr, "muestra la versión"},
};

// The short forms, as GNU tools give their commonest options.
struct ShortForm {
  const char* name;
  const char* option;
};
const ShortForm kShortForms[] = {{"-h", "--help"}};

const char* shortFormOf(const char* option) {
  for (const ShortForm& s : kShortForms)
    if (std::string_view(option) == s.option) return s.name;
  return nullptr;
}

// The option's own name for one given in its short form.
std::string longName(const std::string& given) {
  for (const ShortForm& s : kShortForms)
    if (given == s.name) return s.option;
  return given;
}

const OptionSpec* optionNamed(const std::string& name) {
  for (const OptionSpec& row : kOptions)
    if (name == row.name) return &row;
  return nullptr;
}

bool isOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-' && arg != "--"; }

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
    if (!isOption(arg)) {
      if (!a.commandName.empty()) throw UsageError("argumento de más: \"" + arg + "\"");
      a.commandName = arg;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string option = longName(arg.substr(0, equals));
    const OptionSpec* row = optionNamed(option);
    if (!row) throw UsageError("opción desconocida: " + option);
    if (!row->value && equals != std::string::npos) throw UsageError("la opción " + option + " no lleva valor");
    if (a.values.count(option)) throw UsageError("la opción " + option + " se dio más de una vez");
    std::string value;
    if (row->value) {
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
  if (const auto it = a.values.find("--registro"); it != a.values.end() && !it->second.empty()) o.journal = it->second;
  o.request.clear();
  if (!a.commandName.empty()) o.request.push_back(a.commandName);
  for (const OptionSpec& row : kOptions) {
    const auto it = a.values.find(row.name);
    if (!(row.traits & kJournaled) || it == a.values.end()) continue;
    o.request.push_back(row.name);
    if (row.value) o.request.push_back(it->second);
  }
}

// The values of the order's options, each checked, into `o`; those the
// order requires first of all.
void readValues(const Arguments& a, Options& o) {
  for (const OptionSpec& row : kOptions) {
    if (!(row.orders & orderBit(o.command))) continue;
    const auto it = a.values.find(row.name);
    if (it == a.values.end()) {
      if (row.traits & kRequired) throw UsageError(std::string("falta ") + row.name + " " + row.value);
      continue;
    }
    row.read(o, row.name, it->second);
  }
}

std::string orderNames() {
  std::string names;
  const std::size_t n = std::size(kOrders);
  for (std::size_t i = 0; i < n; ++i) names += (i == 0 ? "" : i + 1 == n ? " o " : ", ") + std::string(kOrders[i].name);
  return names;
}

// `text`'s lines, the first after `head` and every line at column `column`.
std::string indented(std::string head, std::size_t column, const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    head.resize(std::max(head.size(), column), ' ');
    out += head + text.substr(start, end - start) + "\n";
    head.clear();
    start = end + 1;
  }
  return out;
}

// The order's synopsis, broken before a word that would go past a terminal's
// 80 columns and continued under the order's first option.
std::string orderUsage(const OrderSpec& order) {
  const std::string head = std::string("  tornavel ") + order.name;
  std::string synopsis = head;
  std::size_t lineStart = 0;
  for (const OptionSpec& row : kOptions) {
    if (!(row.orders & orderBit(order.command)) || row.orders == kEveryOrder) continue;
    const std::string option = row.value ? std::string(row.name) + " " + row.value : row.name;
    const std::string word = row.traits & kRequired ? option : "[" + option + "]";
    if (synopsis.size() - lineStart + 1 + word.size() > 79) {
      synopsis += "\n";
      lineStart = synopsis.size();
      synopsis += std::string(head.size(), ' ');
    }
    synopsis += " " + word;
  }
  return synopsis + "\n" + indented("", 6, order.help);
}

std::string ordersUsage() {
  std::string text;
  for (const OrderSpec& order : kOrders) text += orderUsage(order);
  return text;
}

std::string optionsUsage() {
  std::string text;
  for (const OptionSpec& row : kOptions) {
    if (!row.help) continue;
    const char* shortForm = shortFormOf(row.name);
    const std::string head = std::string("  ") + (shortForm ? std::string(shortForm) + ", " : "") + row.name +
                             (row.value ? std::string(" ") + row.value : "") + " ";
    text += indented(head, 29, row.help);
  }
  return text;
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
    split(args, a);
  } catch (const UsageError&) {
    describe(a, o);
    throw;
  }
  describe(a, o);
  const auto order =
      std::find_if(std::begin(kOrders), std::end(kOrders), [&](const OrderSpec& x) { return a.commandName == x.name; });
  const bool known = order != std::end(kOrders);
  if (a.values.count("--help") || a.values.count("--version")) {
    // An order beside them is the one help is asked about; any other word is
    // stray, and a script that wrote it meant something else.
    if (!a.commandName.empty() && !known) throw UsageError("argumento de más: \"" + a.commandName + "\"");
    o.command = a.values.count("--help") ? Command::kHelp : Command::kVersion;
    return;
  }
  if (a.commandName.empty()) throw UsageError("falta la orden: " + orderNames());
  if (!known) throw UsageError("orden desconocida: \"" + a.commandName + "\"");
  o.command = order->command;
  for (const auto& [option, value] : a.values)
    if (!(optionNamed(option)->orders & orderBit(o.command)))
      throw UsageError("la opción " + option + " no vale para la orden " + a.commandName);
  readValues(a, o);
  // A job with its dates swapped would find nothing every night and say so
  // as a success.
  if (o.command == Command::kQueue && o.from > o.to)
    throw UsageError("el rango de fechas está al revés: --desde " + a.values.at("--desde") +
                     " es posterior a --hasta " + a.values.at("--hasta"));
}

// Printed as it stands, line breaks included. Commands, password order and exit statuses are
// repeated here by hand and must change along with commands(), obtainPassword() and ExitStatus.
std::string helpText() {
  return R"(Uso: tornavel [ORDEN [OPCIONES]]

Sin argumentos, Tornavel abre su ventana. Con una orden trabaja sin ventana,
desde la carpeta de Sondel, con la misma conexión y el mismo acceso (SYSDBA):

)" + ordersUsage() +
         R"(
Opciones:
)" + optionsUsage() +
         R"(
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
  8  incierto: se pidió terminar y el servidor no respondió a la
     confirmación; «tornavel pendientes» dice luego si quedó hecha
)";
}

}  // namespace tornavel::cli
