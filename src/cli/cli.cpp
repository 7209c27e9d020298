#include "cli/cli.h"

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/journal.h"
#include "cli/options.h"
#include "cli/password.h"
#include "db/database.h"
#include "db/ending.h"
#include "inventory/queue.h"
#include "session/company.h"
#include "session/login.h"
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
std::string asLines(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Why standard output could not be written, once it could not: the run's
// result line is then lost, though what the run did stands.
std::optional<int> outputLost;

// Texts are UTF-8. A Windows console shows them right only as UTF-16, in
// whatever code page it is in; a file or a pipe gets the UTF-8 bytes.
void write(std::FILE* stream, const std::string& text) {
#ifdef _WIN32
  const HANDLE h = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (h && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
    std::fflush(stream);
    const std::wstring wide = utf8ToWide(text);
    DWORD written = 0;
    if (WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) return;
  }
#endif
  errno = 0;
  const bool written = std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
  if (!written && stream == stdout && !outputLost) outputLost = errno;
}

std::string outputReason(int error) {
  switch (error) {
    case ENOSPC:
      return "no queda espacio en el disco";
    case EBADF:
      return "no está abierta";
    case 0:
      return "error de escritura";
    default:
      return std::strerror(error);
  }
}

void printError(const std::string& text) { write(stderr, "tornavel: " + asLines(text) + "\n"); }

// As the system's own tools do: the line that matters, and where the whole
// usage is.
void printUsageError(const std::string& text) {
  write(stderr, "tornavel: " + text + "\nPruebe «tornavel --help» para más información.\n");
}

void printResult(const std::string& text) { write(stdout, text + "\n"); }

// How a run ended: the status it ends with and, for the journal, the
// operation's outcome once one ran (or was refused by it), and why the run
// failed or was refused.
struct RunEnd {
  int status = kUnexpected;
  std::optional<inventory::Outcome> outcome;
  std::string reason;
};

// A run that ends before any operation, after saying why.
RunEnd stopped(int status, const std::string& reason) {
  printError(reason);
  return {status, std::nullopt, reason};
}

struct CompanyDatabase {
  std::string utf8Path;
  std::string company;
};

// The database as the window finds it at start-up: Sondel's settings file in
// the working folder, then Microsip's catalogue. The reason when it cannot be
// defined, after saying it.
struct CompanyFound {
  std::optional<CompanyDatabase> database;
  std::string error;
};

CompanyFound findCompany(const settings::Platform& platform) {
  const session::Company c = session::lookupCompany(platform);
  if (c.warning) printError(*c.warning);
  if (c.error) return {std::nullopt, c.errorWithNames()};
  return {CompanyDatabase{*c.catalogue.databasePath, c.company}, {}};
}

// A count is accepted unless the run only simulates or counts. Both errors
// of a failed rollback are said, and the run ends as any failed operation.
class LineReport : public inventory::Report {
 public:
  explicit LineReport(bool simulate) : simulate_(simulate) {}

  bool count(inventory::Operation op, std::int64_t) override {
    return !simulate_ && op != inventory::Operation::kCountQueued;
  }
  bool rollbackFailed(const std::exception&, const std::exception&) override { return true; }

 private:
  bool simulate_;
};

// The operation's outcome as lines and a status: the count once it is
// committed (or rolled back, when simulated or counted), the error otherwise.
RunEnd said(const inventory::Outcome& outcome) {
  switch (outcome.kind) {
    case inventory::Outcome::Kind::kCommitted:
    case inventory::Outcome::Kind::kDeclined:
      printResult(
          inventory::queueMessage(outcome.op, outcome.count, outcome.kind == inventory::Outcome::Kind::kDeclined));
      return {kDone, outcome, {}};
    case inventory::Outcome::Kind::kRolledBack:
      printError(outcome.error);
      return {kFailed, outcome, outcome.error};
    case inventory::Outcome::Kind::kRefused:
      printError(outcome.error);
      return {kUsage, outcome, outcome.error};
  }
  return {kUnexpected, outcome, outcome.error};
}

// The command, in the one transaction, committed only when it went through
// (rolled back when simulated) and rolled back whole on any failure. The
// filters were typed, not picked: they are checked against the lists the
// window would offer, read as it reads them.
RunEnd operate(const Options& o, db::Transaction& transaction, db::Statement& query) {
  LineReport report(o.simulate);
  if (o.command == Command::kQueue)
    return said(
        inventory::queueListedDocuments(transaction, query, report, {o.from, o.to, o.inventoryConcept, o.warehouse}));
  if (o.command == Command::kUnqueue) return said(inventory::unqueueDocuments(transaction, query, report));
  return said(inventory::countQueued(transaction, query, report));
}

// Texts are UTF-8 inside the program; a path made from a narrow string would
// be read in the ANSI code page on Windows.
std::filesystem::path utf8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string reasonOf(const std::error_code& ec) {
#ifdef _WIN32
  return ansiToUtf8(ec.message());  // the system's words, in its code page
#else
  return ec.message();
#endif
}

RunEnd run(const Options& o) {
  if (o.folder) {
    std::error_code ec;
    std::filesystem::current_path(utf8Path(*o.folder), ec);
    if (ec) return stopped(kSettings, "no se puede trabajar en la carpeta " + *o.folder + ": " + reasonOf(ec));
  }
  CompanyFound found;
  try {
    found = findCompany(*settings::systemPlatform());
  } catch (const std::exception& e) {
    found.error = e.what();
  }
  if (!found.database) return stopped(kSettings, found.error);
  const CompanyDatabase& connection = *found.database;

  Secret password;
  try {
    password = obtainPassword(o.passwordFile, "Contraseña de SYSDBA (" + connection.company + "): ");
  } catch (const PasswordError& e) {
    return stopped(kLogin, e.what());
  }

  // Until now nothing was open, and a signal ends the run as it ends any
  // tool. From the login on, SIGTERM, SIGINT, SIGHUP or a console's control
  // event cancel the statement under way; the run then rolls back and ends
  // with its status.
  db::ending::install({});
  db::Database database;
  db::Transaction transaction(database);
  db::Statement query(database, transaction);
  database.DBName = connection.utf8Path;
  const std::optional<std::string> failure = session::logIn(database, transaction, "SYSDBA", password.view());
  password = Secret();  // wiped now, not at the end of the run
  // A request to end during the login, too, ends the run with the login's
  // status: nothing was opened.
  if (failure) return stopped(kLogin, *failure);
  if (db::ending::requested()) return stopped(kFailed, inventory::kEndRequested);
  return operate(o, transaction, query);
}

// The arguments in UTF-8: Windows hands `main` the ANSI code page's version,
// in which a name beyond it has already become "?".
std::vector<std::string> arguments(int argc, char** argv) {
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
void useParentConsole() {
  const auto valid = [](DWORD std) {
    const HANDLE h = GetStdHandle(std);
    return h != nullptr && h != INVALID_HANDLE_VALUE;
  };
  const bool outOk = valid(STD_OUTPUT_HANDLE);
  const bool errOk = valid(STD_ERROR_HANDLE);
  if ((outOk && errOk) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  SetConsoleOutputCP(CP_UTF8);
  if (!outOk) std::freopen("CONOUT$", "w", stdout);
  if (!errOk) std::freopen("CONOUT$", "w", stderr);
}
#endif

RunEnd runCommand(const Options& o) {
  try {
    switch (o.command) {
      case Command::kHelp:
        write(stdout, helpText());
        return {kDone, std::nullopt, {}};
      case Command::kVersion:
        printResult(std::string("tornavel ") + TORNAVEL_FILE_VERSION);
        return {kDone, std::nullopt, {}};
      case Command::kQueue:
      case Command::kUnqueue:
      case Command::kCountQueued:
        return run(o);
    }
  } catch (const std::exception& e) {
    return stopped(kUnexpected, e.what());
  } catch (...) {
    return stopped(kUnexpected, "error inesperado");
  }
  return {kUnexpected, std::nullopt, {}};
}

// The journal's word for how the run ended: the operation's own outcome once
// one ran, else the stage that stopped the run.
Outcome journalOutcome(const RunEnd& end) {
  if (end.outcome) {
    switch (end.outcome->kind) {
      case inventory::Outcome::Kind::kCommitted:
        return Outcome::kCommitted;
      case inventory::Outcome::Kind::kDeclined:
        return end.outcome->op == inventory::Operation::kCountQueued ? Outcome::kCounted : Outcome::kSimulated;
      case inventory::Outcome::Kind::kRolledBack:
        return Outcome::kRolledBack;
      case inventory::Outcome::Kind::kRefused:
        return Outcome::kRefusedUsage;
    }
  }
  switch (end.status) {
    case kUsage:
      return Outcome::kRefusedUsage;
    case kSettings:
      return Outcome::kRefusedSettings;
    case kLogin:
      return Outcome::kRefusedLogin;
    case kFailed:
      return Outcome::kRolledBack;
    default:
      return Outcome::kUnexpected;
  }
}

int runCliInConsole(int argc, char** argv) {
#ifdef _WIN32
  useParentConsole();
#else
  // No toolkit takes the user's locale here, and the Firebird client reads
  // it once, at its first call, for the encoding of file names: without it
  // an accented company's file could not be named.
  std::setlocale(LC_CTYPE, "");
#endif
  const auto started = std::chrono::system_clock::now();
  Options o;
  std::optional<std::string> usageError;
  try {
    parseOptions(arguments(argc, argv), o);
  } catch (const UsageError& e) {
    usageError = e.what();
  } catch (const std::exception& e) {
    printError(e.what());
    return kUnexpected;
  }

  // The journal is opened before anything is read, asked for or opened: a
  // run that could leave no line does nothing at all. Help and the version
  // are no runs. A command line refused before its --registro was read
  // names no journal, and leaves no line.
  const bool isRun = usageError || (o.command != Command::kHelp && o.command != Command::kVersion);
  std::unique_ptr<Journal> journal;
  if (o.journal && isRun) {
    try {
      journal = openJournal(*o.journal);
    } catch (const std::exception& e) {
      printError(e.what());
      if (usageError) printUsageError(*usageError);
      return kJournal;
    }
  }

  RunEnd end{kUsage, std::nullopt, usageError.value_or("")};
  if (usageError)
    printUsageError(*usageError);
  else
    end = runCommand(o);
  // The journal's line stays the truth about the database; the status says
  // that the result was not seen.
  int status = end.status;
  if (outputLost) {
    printError("no se pudo escribir en la salida estándar: " + outputReason(*outputLost));
    if (status == kDone) status = kOutput;
  }

  if (journal) {
    // The run's work is done, or refused, by now: a line that cannot be
    // written is said, and the run keeps the status of what it did.
    try {
      JournalLine line;
      line.time = localTimestamp(started);
      line.machine = machineName();
      line.user = userName();
      line.request = o.request;
      if (end.status == kDone && end.outcome) line.count = end.outcome->count;
      line.outcome = journalOutcome(end);
      if (end.status != kDone) line.reason = end.reason;
      line.status = status;
      journal->append(journalText(line));
    } catch (const std::exception& e) {
      printError(e.what());
    }
  }
  return status;
}

}  // namespace

int runCli(int argc, char** argv) { return db::ending::finished(runCliInConsole(argc, argv)); }

}  // namespace tornavel::cli
