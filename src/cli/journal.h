#pragma once
// The run journal (--registro): one line per run of a command, appended to a
// file, so that a scheduled task, which has no console, leaves a trace of
// what it did beyond its exit status. The file is opened before anything is
// read or asked for, and the line is written once the run's outcome is known.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tornavel::cli {

// How a run ended, as the journal words it.
enum class JournalResult {
  kCommitted,        // "confirmado"
  kSimulated,        // "simulado": done, counted and rolled back on purpose
  kCounted,          // "contado": the queue was read, nothing changed
  kListed,           // "listado": a list was read and shown, nothing changed
  kRolledBack,       // "deshecho": the operation failed and nothing of it stayed
  kUncertain,        // "incierto": ended while the commit went unanswered
  kRefusedUsage,     // "rechazado (uso)"
  kRefusedSettings,  // "rechazado (configuración)"
  kRefusedLogin,     // "rechazado (conexión)"
  kUnexpected,       // "error"
};

struct JournalLine {
  std::string time;  // local, ISO 8601 with its offset from UTC
  std::string machine;
  std::string user;
  // The command and its options as read, each word apart; nothing here is
  // secret (the password file is named, never read into it).
  std::vector<std::string> request;
  std::optional<std::int64_t> count;  // the documents the run touched or counted
  JournalResult result = JournalResult::kUnexpected;
  std::string reason;  // why it failed or was refused; only its first line is kept
  int status = 0;
};

// The line, ending in '\n': tab-separated fields, the first one the time and
// the others "name=value", in the order of JournalLine. Tabs, CRs and LFs
// inside a field become spaces, so that one run is always one line.
std::string journalText(const JournalLine& line);

// `at` in the machine's local time, "2026-12-14T21:05:54+01:00".
std::string localTimestamp(std::chrono::system_clock::time_point at);

// This machine's name and the name of the user the program runs as; "?"
// when the system will not say.
std::string machineName();
std::string userName();

// The journal cannot be opened or written; the message is one Spanish line
// naming the file and the reason.
class JournalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A journal file open for appending, created when missing. Every append goes
// to the end of the file in one write, so that runs sharing a file never
// leave half-lines inside each other's.
class Journal {
 public:
  virtual ~Journal() = default;
  // Throws JournalError.
  virtual void append(const std::string& text) = 0;
};

// `path` in UTF-8. Throws JournalError.
std::unique_ptr<Journal> openJournal(const std::string& path);

}  // namespace tornavel::cli
