// Each way a run can end, and what its status and its journal line say of
// it: the two must never disagree about what happened to the database.

#include "cli/runend.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tornavel::cli {
namespace {

using Kind = inventory::Outcome::Kind;
using inventory::Operation;

// Checks that the exit status, the journal's word and the journal's count are all worked out from
// one RunEnd. Ends that reached the operation are built from an outcome, through endOf or by hand;
// the others carry a stage and a reason with no outcome. All three functions are then asked about
// the same end, so a new stage or kind needs a row that states all three answers together.
inventory::Outcome outcome(Kind kind, Operation op, std::int64_t count) {
  inventory::Outcome o;
  o.kind = kind;
  o.op = op;
  o.count = count;
  return o;
}

TEST(RunEnd, StatusWordAndCountComeFromTheSameEnd) {
  struct Case {
    const char* what;
    RunEnd end;
    ExitStatus status;
    JournalResult result;
    // Empty where the journal gives no count, which is not the same as a count of zero.
    std::optional<std::int64_t> count;
  };
  // A declined outcome has two meanings, told apart by its operation: kUnqueue gives "simulated",
  // kCountQueued gives "counted". The rolled back case carries a count of 4 that must not reach
  // the journal, since none of those changes remained. With the output lost, the status reports
  // the failure while the result and the count still tell of the commit.
  const std::vector<Case> cases = {
      {"committed", endOf(outcome(Kind::kCommitted, Operation::kQueue, 4)), kDone, JournalResult::kCommitted, 4},
      {"simulated", endOf(outcome(Kind::kDeclined, Operation::kUnqueue, 2)), kDone, JournalResult::kSimulated, 2},
      {"counted", endOf(outcome(Kind::kDeclined, Operation::kCountQueued, 3)), kDone, JournalResult::kCounted, 3},
      {"rolled back", endOf(outcome(Kind::kRolledBack, Operation::kQueue, 4)), kFailed, JournalResult::kRolledBack,
       std::nullopt},
      {"a filter naming nothing", endOf(outcome(Kind::kRefused, Operation::kQueue, 0)), kUsage,
       JournalResult::kRefusedUsage, std::nullopt},
      // The change stands though its line was not seen.
      {"committed, output lost",
       {Stage::kOutput, outcome(Kind::kCommitted, Operation::kQueue, 4), {}},
       kOutput,
       JournalResult::kCommitted,
       4},
      {"an end asked for after the login",
       {Stage::kOperation, std::nullopt, "x"},
       kFailed,
       JournalResult::kRolledBack,
       std::nullopt},
      {"usage", {Stage::kUsage, std::nullopt, "x"}, kUsage, JournalResult::kRefusedUsage, std::nullopt},
      {"settings", {Stage::kSettings, std::nullopt, "x"}, kSettings, JournalResult::kRefusedSettings, std::nullopt},
      {"login", {Stage::kLogin, std::nullopt, "x"}, kLogin, JournalResult::kRefusedLogin, std::nullopt},
      {"unexpected", {Stage::kUnexpected, std::nullopt, "x"}, kUnexpected, JournalResult::kUnexpected, std::nullopt},
      {"journal", {Stage::kJournal, std::nullopt, "x"}, kJournal, JournalResult::kUnexpected, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(exitStatus(c.end), c.status);
    EXPECT_EQ(journalResult(c.end), c.result);
    EXPECT_EQ(journalCount(c.end), c.count);
  }
}

}  // namespace
}  // namespace tornavel::cli
