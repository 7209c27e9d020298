#pragma once
// The real window, started in a scratch working folder beside a scratch Wine
// prefix, with a recording message box and a fixed clock.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "settings/winereg.h"
#include "support/recordingbox.h"
#include "support/sondel.h"
#include "support/tempdir.h"

namespace tornavel::test {

inline const QDate kToday(2026, 12, 14);

// Members are public: table-driven tests make one harness per case.
class WindowHarness {
 public:
  void writeClientIni(const std::string& connection, const std::string& company) {
    test::writeClientIni(cwd_, connection, company);
  }
  // A catalogue entry for `connection` whose company databases lie in `dir`,
  // on `server` (none for a plain local path).
  void writeCatalogue(const std::string& connection, const std::string& server, const std::string& dir) {
    test::writeCatalogue(prefix_, catalogueEntry(connection, server, dir));
  }

  // Creates the window and runs the start-up events up to the first activation.
  app::TfMainInv& start() {
    scopedCwd_ = std::make_unique<ScopedCwd>(cwd_.path());
    platform_ = std::make_unique<settings::WinePlatform>(prefix_.path().string());
    app::TfMainInv::Seams seams;
    seams.today = [] { return kToday; };
    seams.terminate = [this] { ++terminated_; };
    window_ = std::make_unique<app::TfMainInv>(box_, *platform_, seams);
    if (beforeRun_) beforeRun_(*window_);
    window_->Run();
    if (window_->firstActivationPending()) {
      // Window managers activate a new window; the offscreen platform may not.
      QApplication::processEvents();
      if (window_->firstActivationPending()) window_->FormActivate();
    }
    return *window_;
  }

  void stop() {
    window_.reset();
    scopedCwd_.reset();
  }

  // Presses a button and returns the boxes that press showed.
  std::vector<ShownBox> press(QPushButton* button) {
    box_.shown.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    return box_.shown;
  }
  ~WindowHarness() { stop(); }

  TempDir cwd_;
  TempDir prefix_;
  RecordingBox box_;
  // What is done to the window once it is made and before it is shown.
  std::function<void(app::TfMainInv&)> beforeRun_;
  int terminated_ = 0;
  std::unique_ptr<ScopedCwd> scopedCwd_;
  std::unique_ptr<settings::WinePlatform> platform_;
  std::unique_ptr<app::TfMainInv> window_;
};

class WindowTest : public ::testing::Test, public WindowHarness {};

}  // namespace tornavel::test
