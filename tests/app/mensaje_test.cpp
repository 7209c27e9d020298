/*
 * Checks that a message shown while the wait cursor is set finds no override cursor left once its
 * box is up.
 */
#include "app/mensaje.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "support/recordingbox.h"

namespace tornavel::test {
namespace {

// Qt stacks override cursors, so two are pushed: restoring just one would leave overrideCursor()
// non-null and fail both checks.
TEST(Mensaje, LiftsTheApplicationWidePointerFirst) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  RecordingBox box;
  bool pointerLifted = false;
  box.whileUp = [&](const ShownBox&) { pointerLifted = QApplication::overrideCursor() == nullptr; };
  app::Mensaje(box, "texto", "Error", app::MB_OK | app::MB_ICONERROR);
  EXPECT_TRUE(pointerLifted);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace tornavel::test
