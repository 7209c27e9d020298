/*
 * Records each box before `whileUp` runs, and answers IDOK once it returns.
 */
#include "support/recordingbox.h"

#include <ostream>

namespace tornavel::test {

int RecordingBox::show(const std::string& text, const std::string& caption, unsigned flags) {
  shown.push_back({text, caption, flags});
  if (whileUp) whileUp(shown.back());
  return app::IDOK;
}

std::ostream& operator<<(std::ostream& os, const ShownBox& b) {
  // std::hex stays set on a stream, so std::dec puts it back.
  return os << "{\"" << b.text << "\", \"" << b.caption << "\", 0x" << std::hex << b.flags << std::dec << "}";
}

}  // namespace tornavel::test
