// The queue operations when the server goes away under the window: every
// fault is reported, and nothing of the press is left queued. Each test kills
// a server of its own, never the suite's shared one.

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/window_fixture.h"
#include "support/fbtest.h"

namespace tornavel::test {
namespace {

const unsigned kAviso = app::MB_OK | app::MB_ICONINFORMATION;
const unsigned kError = app::MB_OK | app::MB_ICONERROR;

class ServerFaultTest : public ::testing::Test, public WindowHarness {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    createCompanySchema(*db_);
    db_->exec({"INSERT INTO almacenes VALUES (1, 'Centro', 'N')", "INSERT INTO conceptos_in VALUES (10, 'E', 'Compra')",
               "INSERT INTO doctos_in VALUES (101, '2026-03-01', 10, 1)",
               "INSERT INTO doctos_in VALUES (102, '2026-03-02', 10, 1)",
               "INSERT INTO exp_sync_id VALUES (77, 101, 'U')"});
    writeClientIni("EMPRESAS", db_->company());
    writeCatalogue("EMPRESAS", FbServer::host(), db_->directory());
    start();
    window_->vFecha1->setDate(QDate(2026, 3, 1));
    window_->vFecha2->setDate(QDate(2026, 3, 31));
    conectar();
    ASSERT_TRUE(box_.shown.empty()) << box_.shown.front();
    ASSERT_TRUE(window_->bEnviar->isEnabled());
  }
  void TearDown() override { stop(); }

  // As the operator does it: the password edited, then "Conectar".
  void conectar() {
    window_->vPass->clear();
    QTest::keyClicks(window_->vPass, QString::fromStdString(FbServer::password()));
    QTest::mouseClick(window_->bConecta, Qt::LeftButton);
  }
  std::vector<std::string> queue() const { return exportQueue(*db_); }
  // The server may come back on another port: the window's connection, read
  // from the catalogue at the start, is pointed at it as the catalogue would
  // then name it.
  void restartServer() {
    EXPECT_EQ(window_->LocalDB.DBName, db_->path());
    server_.restart();
    window_->LocalDB.DBName = db_->path();
  }

  OwnServer server_;  // before the database, which is dropped on it
  std::unique_ptr<TestDatabase> db_;
};

// A lost connection reads "Error reading data from the connection." or
// "Error writing data to the connection.", depending on which the client
// noticed first.
void expectConnectionError(const ShownBox& box, const std::string& component) {
  EXPECT_EQ(box.caption, "Error");
  EXPECT_EQ(box.flags, kError);
  EXPECT_EQ(box.text.rfind(component + ":\r\n", 0), 0u) << box.text;
  EXPECT_NE(box.text.find(" the connection."), std::string::npos) << box.text;
}

TEST_F(ServerFaultTest, ServerKilledBeforeEnviarThenBackAndReconnected) {
  server_.kill();
  // No transaction is left open after "Conectar": the press's own start
  // fails, and the rollback that follows has nothing to roll back. That
  // second error is not caught by the press; it goes to the default handler.
  const std::vector<ShownBox> boxes = press(window_->bEnviar);
  ASSERT_EQ(boxes.size(), 1u) << boxes.back();
  EXPECT_EQ(boxes[0], (ShownBox{"fMainInv.TranUPD :Transaction is not active.", "Tornavel", kError}));
  EXPECT_FALSE(window_->TranUPD.Active());
  EXPECT_TRUE(window_->bEnviar->isEnabled());

  restartServer();
  EXPECT_EQ(queue(), (std::vector<std::string>{"77|101|U"}));

  box_.shown.clear();
  conectar();
  EXPECT_TRUE(box_.shown.empty()) << box_.shown.front();
  EXPECT_EQ(press(window_->bEnviar), (std::vector<ShownBox>{{"Se enviarán 2 documentos", "Aviso", kAviso}}));
  EXPECT_EQ(queue(), (std::vector<std::string>{"77|101|U", "1012|101|U", "1012|102|U"}));
}

TEST_F(ServerFaultTest, ServerDiesWhileTheCountIsUp) {
  box_.whileUp = [this](const ShownBox& b) {
    if (b.caption == "Aviso") server_.kill();
  };
  const std::vector<ShownBox> boxes = press(window_->bEnviar);
  box_.whileUp = nullptr;
  ASSERT_EQ(boxes.size(), 2u) << boxes.back();
  EXPECT_EQ(boxes[0], (ShownBox{"Se enviarán 2 documentos", "Aviso", kAviso}));
  expectConnectionError(boxes[1], "fMainInv.TranUPD");
  EXPECT_FALSE(window_->TranUPD.Active());

  restartServer();
  EXPECT_EQ(queue(), (std::vector<std::string>{"77|101|U"}));
}

}  // namespace
}  // namespace tornavel::test
