#pragma once
// How a queue operation speaks to whoever started it: the count of rows
// before the change is committed, and the error after it was rolled back.
// The window shows each in a box; the outcome waits until the box is closed.

#include <string>

namespace tornavel::inventory {

class Report {
 public:
  virtual ~Report() = default;
  // The count of rows the statement touched; returns once it has been read.
  // The change is committed only after this returns.
  virtual void count(const std::string& text) = 0;
  // Why the operation failed; everything of it has been rolled back.
  virtual void error(const std::string& text) = 0;
};

}  // namespace tornavel::inventory
