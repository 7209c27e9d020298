#pragma once
// How a queue operation speaks to whoever started it. The operation owns the
// order, count, then commit if accepted; on failure roll back, then report;
// the window and the command line only say what they are told, each its own
// way.

#include <cstdint>
#include <exception>
#include <string>

namespace tornavel::inventory {

enum class Operation {
  kQueue,        // "Enviar": the documents of a range go into the queue
  kUnqueue,      // "NO Enviar": every queued inventory document comes out
  kCountQueued,  // how many inventory documents stand in the queue; changes nothing
};

class Report {
 public:
  virtual ~Report() = default;
  // The statement touched `count` rows; nothing is committed yet. Returns
  // once the count has been read: true to commit, false to roll back.
  virtual bool count(Operation op, std::int64_t count) = 0;
  // The change was committed, or rolled back as `count` asked.
  virtual void done(Operation /*op*/, std::int64_t /*count*/, bool /*committed*/) {}
  // Why the operation failed; everything of it has been rolled back.
  virtual void error(const std::exception& e) = 0;
  // The rollback after `failure` failed as well, with `rollback`. False
  // leaves that second error to go on up to the caller, where the window's
  // default error handler reports it; true when it was reported here.
  virtual bool rollbackFailed(const std::exception& /*failure*/, const std::exception& /*rollback*/) { return false; }
};

}  // namespace tornavel::inventory
