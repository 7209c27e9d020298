#include "cli/cli.h"

#include <cstdint>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/console.h"
#include "cli/hints.h"
#include "cli/journal.h"
#include "cli/options.h"
#include "cli/password.h"
#include "cli/runend.h"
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

// A run that ends before any operation, after saying why and what can be
// done about it.
RunEnd stopped(Stage stage, const std::string& reason, const std::vector<std::string>& hints = {}) {
  printError(reason);
  write(stderr, hintLines(hints));
  return {stage, std::nullopt, reason};
}

// Who says how the run ended: the main thread once it gets there, or the
// ending's last words when a server that stopped answering keeps it from
// ever getting there (db::ending::kGrace). Whichever comes first says it
// alone.
struct Saying {
  std::mutex mutex;
  Journal* journal = nullptr;
  const Options* options = nullptr;
  std::chrono::system_clock::time_point started;
  std::optional<RunEnd> decided;  // the operation's end, known before the connection is closed
  bool committing = false;        // the count was accepted: the commit comes next
  bool said = false;
};
Saying saying;

void decide(const RunEnd& end) {
  std::lock_guard<std::mutex> lock(saying.mutex);
  saying.decided = end;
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
  std::vector<std::string> hints;  // where it was looked for
};

CompanyFound findCompany(const settings::Platform& platform) {
  const session::Company c = session::lookupCompany(platform);
  if (c.warning) printError(*c.warning);
  if (c.error) return {std::nullopt, c.errorWithNames(), settingsHints(c, platform)};
  return {CompanyDatabase{*c.catalogue.databasePath, c.company}, {}, {}};
}

// A count is accepted unless the run only simulates or counts. Both errors
// of a failed rollback are said, and the run ends as any failed operation.
class LineReport : public inventory::Report {
 public:
  explicit LineReport(bool simulate) : simulate_(simulate) {}

  bool count(inventory::Operation op, std::int64_t) override {
    const bool accepted = !simulate_ && op != inventory::Operation::kCountQueued;
    std::lock_guard<std::mutex> lock(saying.mutex);
    saying.committing = accepted;
    return accepted;
  }
  bool rollbackFailed(const std::exception&, const std::exception&) override { return true; }

 private:
  bool simulate_;
};

// A touched row as --detalle lists it; a document that no longer exists
// shows its id alone.
std::string touchedLine(const inventory::TouchedDocument& row) {
  std::string line = std::to_string(row.id);
  if (row.date) {
    const auto id = [](const std::optional<std::int32_t>& v) { return v ? std::to_string(*v) : std::string(); };
    line += "\t" + *row.date + "\t" + id(row.conceptId) + "\t" + id(row.warehouseId);
  }
  return line + "\n";
}

// The operation's outcome as lines: the count once it is committed (or
// rolled back, when simulated or counted), after the rows it touched when
// they were asked for; the error otherwise.
RunEnd said(const inventory::Outcome& outcome) {
  const RunEnd end = endOf(outcome);
  if (end.stage == Stage::kThrough) {
    std::string text;
    for (const inventory::TouchedDocument& row : outcome.touched) text += touchedLine(row);
    write(stdout, text + inventory::queueMessage(outcome, outcome.kind == inventory::Outcome::Kind::kDeclined) + "\n");
  } else if (end.stage == Stage::kUsage) {
    printUsageError(outcome.error);  // a filter that names nothing was typed wrong
  } else {
    printError(outcome.error);
    write(stderr, hintLines(databaseHints(outcome.errorStatus)));
  }
  return end;
}

// The records of the list the order names, one line each, read and cut as
// the window's combos hold them; the warehouse the window preselects is
// marked. The lists' own transaction is committed once they are read.
RunEnd listed(Command command, db::Transaction& transaction, db::Statement& query) {
  inventory::WarehouseList warehouses;
  inventory::ConceptList concepts;
  std::int32_t defaultId = 0;
  warehouses.Open();
  concepts.Open();
  try {
    inventory::loadLists(transaction, query, warehouses, concepts, defaultId);
  } catch (const std::exception& e) {
    return stopped(Stage::kOperation, e.what());
  }
  // The cancel a request to end sends reaches the lists' reading only while
  // the server still works on it: the rows come in blocks, and the last
  // ones may already be here. The request ends the run all the same, as it
  // ends every other order.
  if (db::ending::requested()) return stopped(Stage::kOperation, inventory::kEndRequested);
  std::string text;
  if (command == Command::kListConcepts)
    for (const inventory::Concept& c : concepts.records())
      text += std::to_string(c.ID) + "\t" + inventory::NomTipo(c) + "\n";
  else
    for (const inventory::Warehouse& w : warehouses.records())
      text += std::to_string(w.id) + "\t" + std::string(w.Nombre) + (w.id == defaultId ? "\tpredeterminado\n" : "\n");
  write(stdout, text);
  RunEnd end{Stage::kThrough, std::nullopt, {}};
  end.listing = true;
  return end;
}

// The command, in the one transaction, committed only when it went through
// (rolled back when simulated) and rolled back whole on any failure. The
// filters were typed, not picked: they are checked against the lists the
// window would offer, read as it reads them.
RunEnd operate(const Options& o, db::Transaction& transaction, db::Statement& query) {
  LineReport report(o.simulate);
  const inventory::QueueChoices choices{o.detail, o.onlyNew};
  switch (o.command) {
    case Command::kQueue:
      return said(inventory::queueListedDocuments(transaction, query, report,
                                                  {o.from, o.to, o.inventoryConcept, o.warehouse}, choices));
    case Command::kUnqueue:
      return said(inventory::unqueueDocuments(transaction, query, report, choices));
    case Command::kListConcepts:
    case Command::kListWarehouses:
      return listed(o.command, transaction, query);
    default:
      return said(inventory::countQueued(transaction, query, report));
  }
}

// The journal's line stays the truth about the database; the status says
// that the result was not seen.
void noteLostOutput(RunEnd& end) {
  const std::optional<std::string> why = lostOutput();
  if (!why) return;
  printError("no se pudo escribir en la salida estándar: " + *why);
  if (end.stage == Stage::kThrough) end.stage = Stage::kOutput;
}

// The run's work is done, or refused, by now: a line that cannot be written
// is said, and the run keeps the status of what it did.
void writeJournalLine(Journal& journal, std::chrono::system_clock::time_point started, const Options& o,
                      const RunEnd& end) {
  try {
    JournalLine line;
    line.time = localTimestamp(started);
    line.machine = machineName();
    line.user = userName();
    line.request = o.request;
    line.count = journalCount(end);
    line.result = journalResult(end);
    line.reason = end.reason;
    line.status = exitStatus(end);
    journal.append(journalText(line));
  } catch (const std::exception& e) {
    printError(e.what());
  }
}

// The run's end, said once: a lost result noted, the journal's line
// written. Nothing when the ending's last words have said it already.
std::optional<int> sayOnce(RunEnd end) {
  std::lock_guard<std::mutex> lock(saying.mutex);
  if (saying.said) return std::nullopt;
  saying.said = true;
  noteLostOutput(end);
  if (saying.journal) writeJournalLine(*saying.journal, saying.started, *saying.options, end);
  return exitStatus(end);
}

// A run the ending cuts short, its server no longer answering: what it can
// truthfully say depends on how far it got. Once its operation's end is known
// that stands; a commit sent and not answered may or may not have been made;
// anything short of it cannot be committed any more, as the server rolls back
// what a connection that went away left open.
std::optional<int> lastWords() {
  RunEnd end;
  {
    std::lock_guard<std::mutex> lock(saying.mutex);
    if (saying.said) return std::nullopt;
    if (saying.decided)
      end = *saying.decided;
    else if (saying.committing && db::ending::commitUnanswered())
      end = {Stage::kUncertain, std::nullopt,
             "se pidió terminar el programa y el servidor no respondió a la confirmación: no se sabe si el cambio "
             "quedó confirmado; «tornavel pendientes» dice qué hay ahora en la cola"};
    else
      end = {
          Stage::kOperation, std::nullopt,
          "se pidió terminar el programa y el servidor no respondió; no se confirmó nada (el servidor deshace lo que "
          "deja abierto una conexión que se va)"};
  }
  if (!end.outcome) printError(end.reason);
  return sayOnce(end);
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

// A path given on the command line in the folder the run was started in,
// wherever the run works later.
std::string fromStartFolder(const std::string& utf8) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(utf8Path(utf8), ec);
  if (ec) return utf8;
  const std::u8string text = full.u8string();
  return std::string(text.begin(), text.end());
}

RunEnd run(Options o) {
  // --carpeta moves where Sondel's settings are read, and nothing else.
  if (o.passwordFile && o.folder) o.passwordFile = fromStartFolder(*o.passwordFile);
  if (o.folder) {
    std::error_code ec;
    std::filesystem::current_path(utf8Path(*o.folder), ec);
    if (ec) return stopped(Stage::kSettings, "no se puede trabajar en la carpeta " + *o.folder + ": " + reasonOf(ec));
  }
  CompanyFound found;
  try {
    found = findCompany(*settings::systemPlatform());
  } catch (const std::exception& e) {
    found.error = e.what();
  }
  if (!found.database) return stopped(Stage::kSettings, found.error, found.hints);
  const CompanyDatabase& connection = *found.database;

  Secret password;
  try {
    password = obtainPassword(o.passwordFile,
                              std::string("Contraseña de ") + session::kLoginUser + " (" + connection.company + "): ");
  } catch (const PasswordError& e) {
    return stopped(Stage::kLogin, e.what());
  }

  // Until now nothing was open, and a signal ends the run as it ends any
  // tool. From the login on, SIGTERM, SIGINT, SIGHUP or a console's control
  // event cancel the statement under way; the run then rolls back and ends
  // with its status.
  db::ending::install({}, lastWords);
  db::Database database;
  db::Transaction transaction(database);
  db::Statement query(database, transaction);
  database.DBName = connection.utf8Path;
  const std::optional<session::LoginFailure> failure =
      session::logInWithStatus(database, transaction, session::kLoginUser, password.view());
  password = Secret();  // wiped now, not at the end of the run
  // A request to end during the login, too, ends the run with the login's
  // status: nothing was opened.
  if (failure) return stopped(Stage::kLogin, failure->text, databaseHints(failure->status));
  if (db::ending::requested()) return stopped(Stage::kOperation, inventory::kEndRequested);
  const RunEnd end = operate(o, transaction, query);
  decide(end);  // before the rollback and detach, which a stopped server may keep
  return end;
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

RunEnd runCommand(const Options& o) {
  try {
    switch (o.command) {
      case Command::kHelp:
        write(stdout, helpText());
        return {Stage::kThrough, std::nullopt, {}};
      case Command::kVersion:
        printResult(std::string("tornavel ") + TORNAVEL_FILE_VERSION);
        return {Stage::kThrough, std::nullopt, {}};
      case Command::kQueue:
      case Command::kUnqueue:
      case Command::kCountQueued:
      case Command::kListConcepts:
      case Command::kListWarehouses:
        return run(o);
    }
  } catch (const std::exception& e) {
    return stopped(Stage::kUnexpected, e.what());
  } catch (...) {
    return stopped(Stage::kUnexpected, "error inesperado");
  }
  return {Stage::kUnexpected, std::nullopt, {}};
}

// The journal is opened before anything is read, asked for or opened: a run
// that could leave no line does nothing at all. Help and the version are no
// runs. A command line refused before its --registro was read names no
// journal, and leaves no line. False when the journal was named and cannot
// be opened, after saying so.
bool openJournalFor(const Options& o, const std::optional<std::string>& usageError, std::unique_ptr<Journal>& journal) {
  const bool isRun = usageError || (o.command != Command::kHelp && o.command != Command::kVersion);
  if (!o.journal || !isRun) return true;
  try {
    journal = openJournal(*o.journal);
    return true;
  } catch (const std::exception& e) {
    printError(e.what());
    if (usageError) printUsageError(*usageError);
    return false;
  }
}

int runCliInConsole(int argc, char** argv) {
  if (!prepareConsole()) return kUnexpected;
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
  std::unique_ptr<Journal> journal;
  if (!openJournalFor(o, usageError, journal)) return kJournal;
  {
    std::lock_guard<std::mutex> lock(saying.mutex);
    saying.journal = journal.get();
    saying.options = &o;
    saying.started = started;
  }

  RunEnd end{Stage::kUsage, std::nullopt, usageError.value_or("")};
  if (usageError)
    printUsageError(*usageError);
  else
    end = runCommand(o);
  if (const std::optional<int> status = sayOnce(end)) return *status;
  // The ending's last words came first, and end the process with their
  // status as soon as they are written.
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

int runCli(int argc, char** argv) { return db::ending::finished(runCliInConsole(argc, argv)); }

}  // namespace tornavel::cli
