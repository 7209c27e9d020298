/*
 * Turns the end of a run into what is reported about it: an exit status, a journal result and a
 * document count. endOf builds a RunEnd from an operation's outcome, and the other functions only
 * read one. The exit status follows the stage alone, while the journal looks at the outcome first,
 * so the two can differ for one run.
 */
#include "cli/runend.h"

namespace tornavel::cli {

RunEnd endOf(const inventory::Outcome& outcome) {
  switch (outcome.kind) {
    case inventory::Outcome::Kind::kCommitted:
    case inventory::Outcome::Kind::kDeclined:
      return {Stage::kThrough, outcome, {}};
    case inventory::Outcome::Kind::kRolledBack:
      return {Stage::kOperation, outcome, outcome.error};
    case inventory::Outcome::Kind::kRefused:
      return {Stage::kUsage, outcome, outcome.error};
  }
  // Each case above returns, so this is reached only by a kind that none of them names.
  return {Stage::kUnexpected, outcome, outcome.error};
}

ExitStatus exitStatus(const RunEnd& end) {
  switch (end.stage) {
    case Stage::kThrough:
      return kDone;
    case Stage::kUsage:
      return kUsage;
    case Stage::kSettings:
      return kSettings;
    case Stage::kLogin:
      return kLogin;
    case Stage::kOperation:
      return kFailed;
    case Stage::kJournal:
      return kJournal;
    case Stage::kOutput:
      return kOutput;
    case Stage::kUncertain:
      return kUncertain;
    case Stage::kUnexpected:
      break;
  }
  return kUnexpected;
}

// The operation's own outcome once one ran, else the stage that stopped the
// run.
JournalResult journalResult(const RunEnd& end) {
  // The outcome outranks the stage: a kCommitted outcome with stage kOutput exits with kOutput,
  // yet is journalled as kCommitted.
  if (end.outcome) {
    switch (end.outcome->kind) {
      case inventory::Outcome::Kind::kCommitted:
        return JournalResult::kCommitted;
      case inventory::Outcome::Kind::kDeclined:
        return end.outcome->op == inventory::Operation::kCountQueued ? JournalResult::kCounted
                                                                     : JournalResult::kSimulated;
      case inventory::Outcome::Kind::kRolledBack:
        return JournalResult::kRolledBack;
      case inventory::Outcome::Kind::kRefused:
        return JournalResult::kRefusedUsage;
    }
  }
  switch (end.stage) {
    case Stage::kThrough:
    case Stage::kOutput:
      // With no outcome to go by, the listing flag alone tells a list order from other runs that
      // went through.
      return end.listing ? JournalResult::kListed : JournalResult::kUnexpected;
    case Stage::kUsage:
      return JournalResult::kRefusedUsage;
    case Stage::kSettings:
      return JournalResult::kRefusedSettings;
    case Stage::kLogin:
      return JournalResult::kRefusedLogin;
    case Stage::kOperation:
      return JournalResult::kRolledBack;
    case Stage::kUncertain:
      return JournalResult::kUncertain;
    default:
      return JournalResult::kUnexpected;
  }
}

std::optional<std::int64_t> journalCount(const RunEnd& end) {
  if (!end.outcome) return std::nullopt;
  const auto kind = end.outcome->kind;
  // A rollback or a refusal gives no count rather than zero, which keeps it distinct from a
  // committed operation that touched nothing.
  if (kind != inventory::Outcome::Kind::kCommitted && kind != inventory::Outcome::Kind::kDeclined) return std::nullopt;
  return end.outcome->count;
}

}  // namespace tornavel::cli
