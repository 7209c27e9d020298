#include "cli/cli.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/options.h"
#include "cli/password.h"
#include "db/database.h"
#include "db/ending.h"
#include "inventory/queue.h"
#include "session/company.h"
#include "session/conecta.h"
#include "session/version.h"
#include "settings/platform.h"
#include "text/codepage.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace tornavel::cli {
namespace {

// The texts are composed for message boxes, where CR LF and a CR alone both
// break the line; on a terminal a CR alone would write over what came before.
std::string enLineas(const std::string& texto) {
  std::string out;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] != '\r') {
      out += texto[i];
      continue;
    }
    out += '\n';
    if (i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void error(const std::string& texto) {
  std::fprintf(stderr, "tornavel: %s\n", enLineas(texto).c_str());
  std::fflush(stderr);
}

void resultado(const std::string& texto) {
  std::fprintf(stdout, "%s\n", texto.c_str());
  std::fflush(stdout);
}

struct Conexion {
  std::string ruta;
  std::string empresa;
};

// The database as the window finds it at start-up: Sondel's settings file in
// the working folder, then Microsip's catalogue. Nothing when it cannot be
// defined, after saying why.
std::optional<Conexion> buscaEmpresa(const settings::Platform& platform) {
  const session::Company c = session::lookupCompany(platform);
  if (c.warning) error(*c.warning);
  if (c.error) {
    error(c.errorWithNames());
    return std::nullopt;
  }
  return Conexion{*c.catalogue.databasePath, c.empresa};
}

// The operation's outcome as lines: the count once it is committed (or
// rolled back, when simulated), and the error otherwise, with the status
// the run ends with.
class Lineas : public inventory::Report {
 public:
  explicit Lineas(bool simular) : simular_(simular) {}

  bool count(inventory::Operation op, std::int64_t) override {
    return !simular_ && op != inventory::Operation::kCountQueued;
  }
  void done(inventory::Operation op, std::int64_t n, bool committed) override {
    resultado(inventory::queueMessage(op, n, !committed));
  }
  void error(const std::exception& e) override { falla(e, e.what()); }
  // The server rolls back what the closing connection leaves open: both
  // errors are said, and the run ends as any failed operation.
  bool rollbackFailed(const std::exception& e, const std::exception& r) override {
    falla(e, std::string(e.what()) + "\r" + r.what());
    return true;
  }
  int estado() const { return estado_; }

 private:
  void falla(const std::exception& e, const std::string& texto) {
    cli::error(texto);
    estado_ = dynamic_cast<const inventory::UnknownFilter*>(&e) ? kUso : kOperacion;
  }

  bool simular_;
  int estado_ = kHecho;
};

// The command, in the one transaction, committed only when it went through
// (rolled back when simulated) and rolled back whole on any failure.
int opera(const Opciones& o, db::Transaction& TranUPD, db::Statement& Query) {
  Lineas lineas(o.simular);
  if (o.orden == Orden::kEnviar)
    inventory::queueListedDocuments(TranUPD, Query, lineas, {o.desde, o.hasta, o.concepto, o.almacen});
  else if (o.orden == Orden::kNoEnviar)
    inventory::unqueueDocuments(TranUPD, Query, lineas);
  else
    inventory::countQueued(TranUPD, Query, lineas);
  return lineas.estado();
}

// Texts are UTF-8 inside the program; a path made from a narrow string would
// be read in the ANSI code page on Windows.
std::filesystem::path ruta(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string razonDe(const std::error_code& ec) {
#ifdef _WIN32
  return ansiToUtf8(ec.message());  // the system's words, in its code page
#else
  return ec.message();
#endif
}

int ejecuta(const Opciones& o) {
  if (o.carpeta) {
    std::error_code ec;
    std::filesystem::current_path(ruta(*o.carpeta), ec);
    if (ec) {
      error("no se puede trabajar en la carpeta " + *o.carpeta + ": " + razonDe(ec));
      return kConfiguracion;
    }
  }
  std::optional<Conexion> conexion;
  try {
    conexion = buscaEmpresa(*settings::systemPlatform());
  } catch (const std::exception& e) {
    error(e.what());
  }
  if (!conexion) return kConfiguracion;

  Secret contrasena;
  try {
    contrasena = obtenContrasena(o.contrasenaArchivo, "Contraseña de SYSDBA (" + conexion->empresa + "): ");
  } catch (const ErrorDeContrasena& e) {
    error(e.what());
    return kConexion;
  }

  // Until now nothing was open, and a signal ends the run as it ends any
  // tool. From the login on, SIGTERM, SIGINT, SIGHUP or a console's control
  // event cancel the statement under way; the run then rolls back and ends
  // with its status.
  db::ending::install({});
  db::Database LocalDB;
  db::Transaction TranUPD(LocalDB);
  db::Statement Query(LocalDB, TranUPD);
  LocalDB.DBName = conexion->ruta;
  const std::optional<std::string> fallo = session::Conecta(LocalDB, TranUPD, "SYSDBA", contrasena.view());
  contrasena = Secret();  // wiped now, not at the end of the run
  if (fallo) {
    error(*fallo);
    return kConexion;
  }
  if (db::ending::requested()) {
    error(inventory::kEndRequested);
    return kOperacion;
  }
  return opera(o, TranUPD, Query);
}

// The arguments in UTF-8: Windows hands `main` the ANSI code page's version,
// in which a name beyond it has already become "?".
std::vector<std::string> argumentos(int argc, char** argv) {
#ifdef _WIN32
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide) {
    std::vector<std::string> args;
    for (int i = 1; i < n; ++i) args.push_back(wideToUtf8(wide[i]));
    LocalFree(wide);
    return args;
  }
#endif
  return std::vector<std::string>(argv + 1, argv + argc);
}

#ifdef _WIN32
// The program belongs to the window subsystem, so it starts with no console
// of its own: what is not redirected goes to the console it was started from.
void usaLaConsolaDelPadre() {
  const auto valido = [](DWORD std) {
    const HANDLE h = GetStdHandle(std);
    return h != nullptr && h != INVALID_HANDLE_VALUE;
  };
  const bool salida = valido(STD_OUTPUT_HANDLE);
  const bool errores = valido(STD_ERROR_HANDLE);
  if ((salida && errores) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  SetConsoleOutputCP(CP_UTF8);
  if (!salida) std::freopen("CONOUT$", "w", stdout);
  if (!errores) std::freopen("CONOUT$", "w", stderr);
}
#endif

int runCliEnConsola(int argc, char** argv) {
#ifdef _WIN32
  usaLaConsolaDelPadre();
#else
  // No toolkit takes the user's locale here, and the Firebird client reads
  // it once, at its first call, for the encoding of file names: without it
  // an accented company's file could not be named.
  std::setlocale(LC_CTYPE, "");
#endif
  try {
    Opciones o;
    try {
      o = leeOpciones(argumentos(argc, argv));
    } catch (const ErrorDeUso& e) {
      // As the system's own tools do: the line that matters, and where the
      // whole usage is.
      std::fprintf(stderr, "tornavel: %s\nPruebe «tornavel --help» para más información.\n", e.what());
      return kUso;
    }
    switch (o.orden) {
      case Orden::kAyuda:
        std::fputs(textoDeAyuda().c_str(), stdout);
        return kHecho;
      case Orden::kVersion:
        resultado(std::string("tornavel ") + TORNAVEL_FILE_VERSION);
        return kHecho;
      case Orden::kEnviar:
      case Orden::kNoEnviar:
      case Orden::kPendientes:
        return ejecuta(o);
    }
  } catch (const std::exception& e) {
    error(e.what());
  } catch (...) {
    error("error inesperado");
  }
  return kInesperado;
}

}  // namespace

int runCli(int argc, char** argv) {
  const int estado = runCliEnConsola(argc, argv);
  db::ending::finished();
  return estado;
}

}  // namespace tornavel::cli
