#pragma once
// What the command line asks for, checked before anything is read or opened.

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "inventory/queue.h"

namespace tornavel::cli {

// --help and --version stand in for the command: they run instead of it.
enum class Command { kQueue, kUnqueue, kCountQueued, kListConcepts, kListWarehouses, kHelp, kVersion };

struct Options {
  Command command = Command::kHelp;  // until a command is read
  std::chrono::year_month_day from{};
  std::chrono::year_month_day to{};
  inventory::Filter inventoryConcept;  // none for all
  inventory::Filter warehouse;
  bool simulate = false;
  bool detail = false;   // --detalle: the rows the statement touched, one line each
  bool onlyNew = false;  // --solo-nuevos: leave out the documents queued already
  std::optional<std::string> folder;
  std::optional<std::string> passwordFile;
  std::optional<std::string> journal;  // --registro: the file each run appends its line to
  // The command and its options as read, for the journal: the command's
  // word, then each option and its value as given, in a fixed order.
  // --registro itself, --help and --version are left out.
  std::vector<std::string> request;
};

// A command line that cannot be run; the message is one Spanish line.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name. Throws UsageError.
Options parseOptions(const std::vector<std::string>& args);
// The same into `o`, which keeps, when the arguments are refused, the
// journal and the request as far as they were read: a run whose journal was
// named before the fault still leaves its line.
void parseOptions(const std::vector<std::string>& args, Options& o);

// "AAAA-MM-DD", a real calendar day; nothing otherwise.
std::optional<std::chrono::year_month_day> parseDate(const std::string& text);

// The usage text, with the commands, the password sources and the exit statuses.
std::string helpText();

}  // namespace tornavel::cli
