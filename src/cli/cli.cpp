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
#include "inventory/lists.h"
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

// The last error said, which the journal gives as the reason a run failed.
// Warnings go the same way, but an error, when there is one, comes after
// them.
std::string lastError;

void printError(const std::string& text) {
  lastError = text;
  write(stderr, "tornavel: " + asLines(text) + "\n");
}

// As the system's own tools do: the line that matters, and where the whole
// usage is.
void printUsageError(const std::string& text) {
  lastError = text;
  write(stderr, "tornavel: " + text + "\nPruebe «tornavel --help» para más información.\n");
}

void printResult(const std::string& text) { write(stdout, text + "\n"); }

struct CompanyDatabase {
  std::string utf8Path;
  std::string company;
};

// The database as the window finds it at start-up: Sondel's settings file in
// the working folder, then Microsip's catalogue. Nothing when it cannot be
// defined, after saying why.
std::optional<CompanyDatabase> findCompany(const settings::Platform& platform) {
  const session::Company c = session::lookupCompany(platform);
  if (c.warning) printError(*c.warning);
  if (c.error) {
    printError(c.errorWithNames());
    return std::nullopt;
  }
  return CompanyDatabase{*c.catalogue.databasePath, c.company};
}

// The operation's outcome as lines: the count once it is committed (or
// rolled back, when simulated), and the error otherwise, with the status
// the run ends with.
class LineReport : public inventory::Report {
 public:
  LineReport(bool simulate, std::optional<std::int64_t>& count) : simulate_(simulate), count_(count) {}

  bool count(inventory::Operation op, std::int64_t) override {
    return !simulate_ && op != inventory::Operation::kCountQueued;
  }
  void done(inventory::Operation op, std::int64_t n, bool committed) override {
    count_ = n;
    printResult(inventory::queueMessage(op, n, !committed));
  }
  void error(const std::exception& e) override { fail(e.what()); }
  // The server rolls back what the closing connection leaves open: both
  // errors are said, and the run ends as any failed operation.
  bool rollbackFailed(const std::exception& e, const std::exception& r) override {
    fail(std::string(e.what()) + "\r" + r.what());
    return true;
  }
  int status() const { return status_; }

 private:
  void fail(const std::string& text) {
    cli::printError(text);
    status_ = kFailed;
  }

  bool simulate_;
  std::optional<std::int64_t>& count_;
  int status_ = kDone;
};

// The command, in the one transaction, committed only when it went through
// (rolled back when simulated) and rolled back whole on any failure.
int operate(const Options& o, db::Transaction& transaction, db::Statement& query, std::optional<std::int64_t>& count) {
  LineReport report(o.simulate, count);
  if (o.command == Command::kQueue) {
    const inventory::QueueRange range{o.from, o.to, o.inventoryConcept, o.warehouse};
    // The filters were typed, not picked: they are checked against the lists
    // the window would offer, read as it reads them.
    try {
      inventory::WarehouseList warehouses;
      inventory::ConceptList concepts;
      std::int32_t defaultId = 0;
      warehouses.Open();
      concepts.Open();
      inventory::loadLists(transaction, query, warehouses, concepts, defaultId);
      inventory::requireListed(range, warehouses, concepts);
    } catch (const inventory::UnknownFilter& e) {
      printError(e.what());
      return kUsage;
    } catch (const std::exception& e) {
      printError(e.what());
      return kFailed;
    }
    inventory::queueDocuments(transaction, query, report, range);
  } else if (o.command == Command::kUnqueue) {
    inventory::unqueueDocuments(transaction, query, report);
  } else {
    inventory::countQueued(transaction, query, report);
  }
  return report.status();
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

int run(const Options& o, std::optional<std::int64_t>& count) {
  if (o.folder) {
    std::error_code ec;
    std::filesystem::current_path(utf8Path(*o.folder), ec);
    if (ec) {
      printError("no se puede trabajar en la carpeta " + *o.folder + ": " + reasonOf(ec));
      return kSettings;
    }
  }
  std::optional<CompanyDatabase> connection;
  try {
    connection = findCompany(*settings::systemPlatform());
  } catch (const std::exception& e) {
    printError(e.what());
  }
  if (!connection) return kSettings;

  Secret password;
  try {
    password = obtainPassword(o.passwordFile, "Contraseña de SYSDBA (" + connection->company + "): ");
  } catch (const PasswordError& e) {
    printError(e.what());
    return kLogin;
  }

  // Until now nothing was open, and a signal ends the run as it ends any
  // tool. From the login on, SIGTERM, SIGINT, SIGHUP or a console's control
  // event cancel the statement under way; the run then rolls back and ends
  // with its status.
  db::ending::install({});
  db::Database database;
  db::Transaction transaction(database);
  db::Statement query(database, transaction);
  database.DBName = connection->utf8Path;
  const std::optional<std::string> failure = session::logIn(database, transaction, "SYSDBA", password.view());
  password = Secret();  // wiped now, not at the end of the run
  // A request to end during the login, too, ends the run with the login's
  // status: nothing was opened.
  if (failure) {
    printError(*failure);
    return kLogin;
  }
  if (db::ending::requested()) {
    printError(inventory::kEndRequested);
    return kFailed;
  }
  return operate(o, transaction, query, count);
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

int runCommand(const Options& o, std::optional<std::int64_t>& count) {
  try {
    switch (o.command) {
      case Command::kHelp:
        write(stdout, helpText());
        return kDone;
      case Command::kVersion:
        printResult(std::string("tornavel ") + TORNAVEL_FILE_VERSION);
        return kDone;
      case Command::kQueue:
      case Command::kUnqueue:
      case Command::kCountQueued:
        return run(o, count);
    }
  } catch (const std::exception& e) {
    printError(e.what());
  } catch (...) {
    printError("error inesperado");
  }
  return kUnexpected;
}

Outcome outcomeOf(const Options& o, int status) {
  switch (status) {
    case kDone:
      if (o.command == Command::kCountQueued) return Outcome::kCounted;
      return o.simulate ? Outcome::kSimulated : Outcome::kCommitted;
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

  std::optional<std::int64_t> count;
  int done = kUsage;
  if (usageError)
    printUsageError(*usageError);
  else
    done = runCommand(o, count);
  const std::string reason = lastError;
  // The journal's line stays the truth about the database; the status says
  // that the result was not seen.
  int status = done;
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
      if (done == kDone) line.count = count;
      line.outcome = outcomeOf(o, done);
      if (done != kDone) line.reason = reason;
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
