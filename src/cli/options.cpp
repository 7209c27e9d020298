#include "cli/options.h"

#include <algorithm>
#include <map>
#include <set>

#include "text/integer.h"

namespace tornavel::cli {
namespace {

struct Orden_ {
  const char* nombre;
  Orden orden;
  std::set<std::string> opciones;  // beyond the ones every command takes
};

const std::vector<Orden_>& ordenes() {
  static const std::vector<Orden_> kOrdenes = {
      {"enviar", Orden::kEnviar, {"--desde", "--hasta", "--concepto", "--almacen", "--simular"}},
      {"no-enviar", Orden::kNoEnviar, {"--simular"}},
      {"pendientes", Orden::kPendientes, {}},
  };
  return kOrdenes;
}

const std::set<std::string> kComunes = {"--carpeta", "--contrasena-archivo"};
const std::set<std::string> kConValor = {"--desde",   "--hasta",   "--concepto",
                                         "--almacen", "--carpeta", "--contrasena-archivo"};
const std::set<std::string> kSinValor = {"--simular", "--help", "--version"};

// A filter is an integer id; -1 stands for all, as in the window's combos.
inventory::Filter leeId(const std::string& opcion, const std::string& valor) {
  const std::optional<std::int32_t> id = parseInteger(valor);
  if (!id)
    throw ErrorDeUso("identificador no válido en " + opcion + ": \"" + valor + "\" (se espera un número entero)");
  if (*id == -1) return std::nullopt;
  return *id;
}

// The arguments as given: the command's name, and each option with its
// value ("" for one that takes none), each option given once.
struct Argumentos {
  std::map<std::string, std::string> valores;
  std::string nombreOrden;
};

Argumentos separa(const std::vector<std::string>& args) {
  Argumentos a;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      if (!a.nombreOrden.empty()) throw ErrorDeUso("argumento de más: \"" + arg + "\"");
      a.nombreOrden = arg;
      continue;
    }
    const std::size_t igual = arg.find('=');
    const std::string opcion = arg.substr(0, igual);
    if (kSinValor.count(opcion)) {
      if (igual != std::string::npos) throw ErrorDeUso("la opción " + opcion + " no lleva valor");
    } else if (!kConValor.count(opcion)) {
      throw ErrorDeUso("opción desconocida: " + opcion);
    }
    if (a.valores.count(opcion)) throw ErrorDeUso("la opción " + opcion + " se dio más de una vez");
    std::string valor;
    if (kConValor.count(opcion)) {
      if (igual != std::string::npos)
        valor = arg.substr(igual + 1);
      else if (i + 1 < args.size())
        valor = args[++i];
      else
        throw ErrorDeUso("falta el valor de " + opcion);
    }
    a.valores[opcion] = valor;
  }
  return a;
}

// The values of the command's options, each checked, into `o`.
void leeValores(Opciones& o, std::map<std::string, std::string>& valores) {
  auto fecha = [&](const char* opcion, std::chrono::year_month_day& destino) {
    const auto it = valores.find(opcion);
    if (it == valores.end()) throw ErrorDeUso(std::string("falta ") + opcion + " AAAA-MM-DD");
    const auto dia = leeFecha(it->second);
    if (!dia)
      throw ErrorDeUso(std::string("fecha no válida en ") + opcion + ": \"" + it->second +
                       "\" (se espera AAAA-MM-DD)");
    destino = *dia;
  };
  if (o.orden == Orden::kEnviar) {
    fecha("--desde", o.desde);
    fecha("--hasta", o.hasta);
  }
  if (valores.count("--concepto")) o.concepto = leeId("--concepto", valores["--concepto"]);
  if (valores.count("--almacen")) o.almacen = leeId("--almacen", valores["--almacen"]);
  o.simular = valores.count("--simular") > 0;
  if (valores.count("--carpeta")) {
    if (valores["--carpeta"].empty()) throw ErrorDeUso("--carpeta necesita una carpeta");
    o.carpeta = valores["--carpeta"];
  }
  if (valores.count("--contrasena-archivo")) {
    if (valores["--contrasena-archivo"].empty()) throw ErrorDeUso("--contrasena-archivo necesita un archivo");
    o.contrasenaArchivo = valores["--contrasena-archivo"];
  }
}

}  // namespace

std::optional<std::chrono::year_month_day> leeFecha(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  const int y = std::stoi(text.substr(0, 4));
  const unsigned m = static_cast<unsigned>(std::stoi(text.substr(5, 2)));
  const unsigned d = static_cast<unsigned>(std::stoi(text.substr(8, 2)));
  const std::chrono::year_month_day day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  // Firebird's dates begin with the year 1.
  if (y < 1 || !day.ok()) return std::nullopt;
  return day;
}

Opciones leeOpciones(const std::vector<std::string>& args) {
  Opciones o;
  auto [valores, nombreOrden] = separa(args);
  if (valores.count("--help")) {
    o.orden = Orden::kAyuda;
    return o;
  }
  if (valores.count("--version")) {
    o.orden = Orden::kVersion;
    return o;
  }
  if (nombreOrden.empty()) throw ErrorDeUso("falta la orden: enviar, no-enviar o pendientes");
  const auto orden = std::find_if(ordenes().begin(), ordenes().end(),
                                  [&](const Orden_& x) { return nombreOrden == x.nombre; });
  if (orden == ordenes().end()) throw ErrorDeUso("orden desconocida: \"" + nombreOrden + "\"");
  o.orden = orden->orden;
  for (const auto& [opcion, valor] : valores)
    if (!kComunes.count(opcion) && !orden->opciones.count(opcion))
      throw ErrorDeUso("la opción " + opcion + " no vale para la orden " + nombreOrden);
  leeValores(o, valores);
  return o;
}

std::string textoDeAyuda() {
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
)";
}

}  // namespace tornavel::cli
