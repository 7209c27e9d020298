#pragma once
// How a run of the command line ended, said once: the exit status and the
// journal's word are both read from it, never worked back from each other.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "cli/journal.h"
#include "inventory/report.h"

namespace tornavel::cli {

// The stage that stopped the run, or that it went through.
enum class Stage {
  kThrough,     // done: help, the version, or an operation committed, simulated or counted
  kUsage,       // the command line, or a filter the operation found naming nothing
  kSettings,    // Sondel's settings or Microsip's catalogue
  kLogin,       // the password or the login
  kOperation,   // the operation failed, or an end was asked for: rolled back
  kJournal,     // the journal could not be opened: nothing was done
  kOutput,      // went through, but its result could not be written out
  kUncertain,   // ended while its commit went unanswered: nobody knows yet whether it stands
  kUnexpected,  // anything else
};

struct RunEnd {
  Stage stage = Stage::kUnexpected;
  std::optional<inventory::Outcome> outcome;  // once an operation ran, or refused
  std::string reason;                         // why it stopped, when it did
  bool listing = false;                       // a list order: read and shown, nothing changed
};

// The end of a run whose operation ended with `outcome`.
RunEnd endOf(const inventory::Outcome& outcome);

ExitStatus exitStatus(const RunEnd& end);
JournalResult journalResult(const RunEnd& end);
// The documents the journal reports: those the operation touched or counted.
std::optional<std::int64_t> journalCount(const RunEnd& end);

}  // namespace tornavel::cli
