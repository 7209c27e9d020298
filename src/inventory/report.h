#pragma once
// How a queue operation speaks to whoever started it, and how it ended. The
// operation owns the order, count, then commit if accepted; on failure roll
// back; and returns its Outcome, from which the window's boxes, the command
// line's status and its journal's line are all read, each its own way.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "db/errors.h"

namespace tornavel::inventory {

enum class Operation {
  kQueue,        // "Enviar": the documents of a range go into the queue
  kUnqueue,      // "NO Enviar": every queued inventory document comes out
  kCountQueued,  // how many inventory documents stand in the queue; changes nothing
};

// One queue row an operation wrote or took out: the document it names, and
// what the document is, when it still exists.
struct TouchedDocument {
  std::int32_t id = 0;
  std::optional<std::string> date;  // AAAA-MM-DD; none when no such document exists any more
  std::optional<std::int32_t> conceptId;
  std::optional<std::int32_t> warehouseId;
};

struct Outcome {
  enum class Kind {
    kCommitted,   // the count was read and accepted, and the change committed
    kDeclined,    // the count was read and the change rolled back, as asked
    kRolledBack,  // the operation failed; nothing of it stayed
    kRefused,     // refused before anything was done
  };
  Kind kind = Kind::kRefused;
  Operation op = Operation::kQueue;
  std::int64_t count = 0;  // the rows the statement touched, once counted
  std::string error;       // why it was rolled back or refused
  // The codes of the failure it was rolled back for, when the database
  // layer reported one.
  std::vector<db::StatusCode> errorStatus = {};
  // Only when asked for, once counted: the rows the statement touched, one
  // for each of `count`; the documents of the range left out because the
  // queue held them already; the distinct documents among the rows counted.
  std::vector<TouchedDocument> touched;
  std::optional<std::int64_t> alreadyQueued;
  std::optional<std::int64_t> distinctDocuments;
};

class Report {
 public:
  virtual ~Report() = default;
  // The statement touched `count` rows; nothing is committed yet. Returns
  // once the count has been read: true to commit, false to roll back.
  virtual bool count(Operation op, std::int64_t count) = 0;
  // The rollback after `failure` failed as well, with `rollback`. False
  // leaves that second error to go on up to the caller, where the window's
  // default error handler reports it; true makes both the outcome's error.
  // The server rolls back what the closing connection leaves open.
  virtual bool rollbackFailed(const std::exception& /*failure*/, const std::exception& /*rollback*/) { return false; }
};

}  // namespace tornavel::inventory
