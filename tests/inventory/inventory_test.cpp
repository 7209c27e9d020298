// The lists and the two queue operations, driven through the real window
// against a company database on the private test server.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/lookupcombo.h"
#include "app/window_fixture.h"
#include "inventory/queue.h"
#include "support/fbtest.h"

namespace tornavel::test {
namespace {

const unsigned kAviso = app::MB_OK | app::MB_ICONINFORMATION;
const unsigned kError = app::MB_OK | app::MB_ICONERROR;

std::vector<std::string> items(const QComboBox* combo) {
  std::vector<std::string> out;
  for (int i = 0; i < combo->count(); ++i) out.push_back(combo->itemText(i).toStdString());
  return out;
}

// A UTF-8 text as a literal of the UTF8 character set, whatever the
// character set of the connection that sends it: the suite's statements
// travel in the Windows code page.
std::string utf8Literal(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "_UTF8 x'";
  for (const unsigned char c : text) out += {kHex[c >> 4], kHex[c & 15]};
  return out + "'";
}

// The window is not started in SetUp: a test first puts its rows in, or remakes tables, and then
// calls connected(), because the lists are loaded by the press of "Conectar". Rows added later
// reach the combos only through another connection.
class InventoryTest : public ::testing::Test, public WindowHarness {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FbServer::configured()) << "run the suite through scripts/test";
    db_ = std::make_unique<TestDatabase>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    createCompanySchema(*db_);
  }

  // Starts the window on the test company and connects with the right password.
  app::TfMainInv& connected() {
    // Both configuration files are in place before start(), since they are what leads the new
    // window to this test's own database.
    writeClientIni("EMPRESAS", db_->company());
    writeCatalogue("EMPRESAS", FbServer::host(), db_->directory());
    app::TfMainInv& w = start();
    // EXPECT rather than ASSERT: the ASSERT macros return without a value, which a function
    // returning a reference cannot do. A test that goes round several times must empty box_.shown
    // before it calls connected() again.
    EXPECT_TRUE(box_.shown.empty());
    conectar(FbServer::password());
    return w;
  }
  // The text is set before the click because a successful connection disables "Conectar" until the
  // password changes. After connected(), conectar("wrong") works since the text differs; setting
  // the same text again would change nothing and leave the button disabled.
  void conectar(const std::string& password) {
    window_->vPass->setText(QString::fromStdString(password));
    QTest::mouseClick(window_->bConecta, Qt::LeftButton);
  }
  void setRange(QDate from, QDate to) {
    window_->vFecha1->setDate(from);
    window_->vFecha2->setDate(to);
  }
  std::vector<std::string> queue() const { return exportQueue(*db_); }
  // The wait cursor as the operator would see it: every set and restore,
  // and every box, in the order they happen.
  void watchCursor() {
    // The hooks and the box callback append to one vector, so their relative order can be
    // compared: a cursor lifted before a box reads "set", "restore", "box Error". Calls made
    // before this one are not recorded.
    db::setBusyHooks({[this] { cursor_.push_back("set"); }, [this] { cursor_.push_back("restore"); }});
    box_.whileUp = [this](const ShownBox& b) { cursor_.push_back("box " + b.caption); };
  }
  // The hooks are set through a free function, not on the fixture, and they capture this. They
  // must be cleared before the fixture is destroyed, or a later database call would write into a
  // dead vector.
  void TearDown() override { db::setBusyHooks({}); }

  std::unique_ptr<TestDatabase> db_;
  std::vector<std::string> cursor_;
};

TEST_F(InventoryTest, LoadingFillsBothListsAndPreselectsTheDefaultWarehouse) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::string expectedValue;
  };
  const std::vector<Case> cases = {
      {"no default", {"(1, 'Centro', 'N')", "(2, 'Norte', NULL)"}, "-1"},
      {"one default", {"(1, 'Centro', 'N')", "(2, 'Norte', 'S')", "(3, 'Sur', NULL)"}, "2"},
      {"the last default read wins", {"(1, 'Centro', 'S')", "(2, 'Norte', 'N')", "(3, 'Sur', 'S')"}, "3"},
      {"only exactly S marks it", {"(1, 'Centro', 's')", "(2, 'Norte', ' ')"}, "-1"},
      {"ids of 0 and below never preselect", {"(0, 'Cero', 'S')"}, "-1"},
      {"a negative default", {"(-4, 'Menos', 'S')"}, "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The table is refilled while the window of the previous case may still be up; stop() then
    // closes it, so that connected() starts a new window which has nothing selected from the case
    // before.
    db_->run("DELETE FROM almacenes");
    for (const std::string& row : c.rows) db_->run("INSERT INTO almacenes VALUES " + row);
    stop();
    box_.shown.clear();
    app::TfMainInv& w = connected();
    EXPECT_TRUE(box_.shown.empty()) << box_.shown.front();
    EXPECT_EQ(w.vAlm->value(), c.expectedValue);
    EXPECT_EQ(static_cast<std::size_t>(w.vAlm->count()), c.rows.size() + 1);
    EXPECT_EQ(w.vAlm->itemText(0), "< Todos >");
    EXPECT_FALSE(w.bConecta->isEnabled());
    EXPECT_TRUE(w.bEnviar->isEnabled());
    EXPECT_TRUE(w.bNoEnviar->isEnabled());
    EXPECT_FALSE(w.TranUPD.Active());
  }
}

TEST_F(InventoryTest, ConceptsShowTheirNatureAndAreListedEntriesFirst) {
  // 45 letters and 5 digits make 50 characters; the row stored below adds "XYZ" for 53. The digits
  // tell the two cuts apart: they survive in the record's name but not in the text of the list.
  const std::string name50 = std::string(45, 'N') + "12345";
  db_->exec({"INSERT INTO conceptos_in VALUES (1, 'S', 'Venta')", "INSERT INTO conceptos_in VALUES (2, 'E', 'Compra')",
             "INSERT INTO conceptos_in VALUES (3, 'E', 'Ajuste')",
             "INSERT INTO conceptos_in VALUES (4, 'e', 'Minúscula')",
             "INSERT INTO conceptos_in VALUES (5, 'S', '" + name50 + "XYZ')"});
  app::TfMainInv& w = connected();
  // The order is that of the stored letter, then of the name: 'E', 'S', and last the lower-case
  // 'e', which is neither nature and so gets an empty text. The long name keeps 45 characters
  // after the ten of "Salida  - ", 55 in all.
  EXPECT_EQ(items(w.vConInv), (std::vector<std::string>{"< Todos >", "Entrada - Ajuste", "Entrada - Compra",
                                                        "Salida  - " + std::string(45, 'N'), "Salida  - Venta", ""}));
  ASSERT_EQ(w.mConceptos.records().size(), 5u);
  EXPECT_EQ(w.mConceptos.records()[2].Nombre, name50);  // cut at 50 characters
  // A concept with an empty display text still sets its id.
  w.vConInv->setCurrentIndex(5);
  EXPECT_EQ(w.vConInv->value(), "4");
  // "Entrada - " and "Salida  - " are both ten characters long, so in a fixed-width font the names
  // after them line up. A proportional font would lose that.
  EXPECT_EQ(w.vConInv->font().family(), "Courier New");
}

TEST_F(InventoryTest, AccentedNamesReachTheCombosAsTheCompanyStoresThem) {
  // The connection's character set is NONE: the names arrive as the bytes
  // stored and are read in the Windows code page. The euro sign exists in
  // WIN1252 only.
  struct Case {
    const char* charset;
    std::vector<std::string> warehouses, concepts;
  };
  const std::vector<Case> cases = {
      {"ISO8859_1", {"Almacén Peñón", "Sucursal Ñuñoa", "Güeros ¿sí?"}, {"Devolución dañada", "Ajuste ÁÉÍÓÚ ü"}},
      {"WIN1252", {"Caja € Peñón", "Sucursal Ñuñoa"}, {"Cobro en € ¿sí?", "Compra ñandú"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    stop();  // the tables are made anew
    // The character set goes on each text column, not on the database, so one test database can
    // serve both cases by dropping the two tables and creating them again.
    const std::string text = std::string(" CHARACTER SET ") + c.charset;
    std::vector<std::string> ddl = {
        "DROP TABLE almacenes", "DROP TABLE conceptos_in",
        "CREATE TABLE almacenes (almacen_id INTEGER, nombre VARCHAR(100)" + text + ", es_predet CHAR(1)" + text + ")",
        "CREATE TABLE conceptos_in (concepto_in_id INTEGER, naturaleza CHAR(1)" + text + ", nombre VARCHAR(50)" + text +
            ")"};
    std::vector<std::string> expectedAlm{"< Todos >"}, expectedCon{"< Todos >"};
    for (std::size_t i = 0; i < c.warehouses.size(); ++i) {
      // Each warehouse is marked 'S' and the last one read wins, so the final name of the case
      // ends up selected. That checks the accents in the combo's current text as well as in its
      // rows.
      ddl.push_back("INSERT INTO almacenes VALUES (" + std::to_string(i + 1) + ", '" + c.warehouses[i] + "', 'S')");
      expectedAlm.push_back(c.warehouses[i]);
    }
    for (std::size_t i = 0; i < c.concepts.size(); ++i) {
      ddl.push_back("INSERT INTO conceptos_in VALUES (" + std::to_string(i + 1) + ", 'E', '" + c.concepts[i] + "')");
      expectedCon.push_back("Entrada - " + c.concepts[i]);
    }
    db_->exec(ddl);
    // One byte per character, as the company's own programs store them.
    EXPECT_EQ(db_->rows("SELECT DISTINCT OCTET_LENGTH(nombre) - CHAR_LENGTH(nombre) FROM almacenes"),
              (std::vector<std::string>{"0"}));
    box_.shown.clear();
    app::TfMainInv& w = connected();
    EXPECT_TRUE(box_.shown.empty()) << box_.shown.front();
    EXPECT_EQ(items(w.vAlm), expectedAlm);
    EXPECT_EQ(w.vAlm->currentText().toStdString(), c.warehouses.back());
    std::sort(expectedCon.begin() + 1, expectedCon.end());
    EXPECT_EQ(items(w.vConInv), expectedCon);
  }
}

// The rows are laid out in one block per fetch, each column at its place:
// a VARCHAR takes its two length bytes beyond its declared length, a NULL
// is a flag of its own row wherever that row lies in its block, and a
// UTF8 column's bytes are its text already. Each case's tables replace the
// company's, and the lists must come out exactly as stored.
TEST_F(InventoryTest, NamesAtTheEdgesOfARowReachTheCombosWhole) {
  struct Case {
    const char* what;
    std::string warehouseName, conceptName;                   // the nombre columns' types
    std::vector<std::string> warehouses, concepts;            // rows, as INSERT values
    std::vector<std::string> shownWarehouses, shownConcepts;  // after "< Todos >"; a NULL nature sorts first
    std::string preselected;
  };
  const std::string latin = " CHARACTER SET ISO8859_1";
  const std::string emoji = "\U0001F600";  // four bytes in UTF-8
  std::string emoji8, emoji15;
  for (int i = 0; i < 8; ++i) emoji8 += emoji;
  for (int i = 0; i < 15; ++i) emoji15 += emoji;
  // clang-format off
  const std::vector<Case> cases = {
      {"VARCHAR(8) and VARCHAR(15) full to the last byte, accented, beside nullable columns",
       "VARCHAR(8)" + latin, "VARCHAR(15)" + latin,
       {"(1, 'Almacené', NULL)", "(2, 'Peñón Ñé', 'S')", "(3, 'Sur', NULL)"},
       {"(1, 'E', 'Devolución dañé')", "(2, NULL, 'Salida sin tipó')", "(3, 'S', 'Venta ñandú ¿sé')"},
       {"Almacené", "Peñón Ñé", "Sur"}, {"", "Entrada - Devolución dañé", "Salida  - Venta ñandú ¿sé"}, "2"},
      {"VARCHAR(15) full, the last row's flag NULL", "VARCHAR(15)" + latin, "VARCHAR(8)" + latin,
       {"(1, 'Sucursales Ñuñó', 'S')", "(2, 'Almacén de Peñó', NULL)"},
       {"(1, 'E', 'Compra é')"},
       {"Sucursales Ñuñó", "Almacén de Peñó"}, {"Entrada - Compra é"}, "1"},
      // A UTF8 column holds four bytes a character: full, a VARCHAR(8)
      // holds eight characters of four bytes.
      {"UTF8 columns, full to their declared length", "VARCHAR(8) CHARACTER SET UTF8",
       "VARCHAR(15) CHARACTER SET UTF8",
       {"(1, " + utf8Literal("Almacené") + ", 'S')", "(2, " + utf8Literal("Caja € ñ") + ", NULL)",
        "(3, " + utf8Literal(emoji8) + ", 'N')"},
       {"(1, 'E', " + utf8Literal("Devolución dañé") + ")", "(2, 'S', " + utf8Literal("Ünïcödé €uros ñ") + ")",
        "(3, 'E', " + utf8Literal(emoji15) + ")"},
       {"Almacené", "Caja € ñ", emoji8},
       {"Entrada - Devolución dañé", "Entrada - " + emoji15, "Salida  - Ünïcödé €uros ñ"}, "1"},
      // The first row is fetched into the statement's own row, the others
      // into the block: a NULL in the first must not stand for the rest.
      {"the first row's name NULL", "VARCHAR(20)" + latin, "VARCHAR(20)" + latin,
       {"(1, NULL, 'N')", "(2, 'Norte', 'S')", "(3, 'Sur', NULL)"},
       {"(1, 'E', NULL)", "(2, 'E', 'Compra')"},
       {"", "Norte", "Sur"}, {"Entrada - ", "Entrada - Compra"}, "2"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stop();  // the tables are made anew
    std::vector<std::string> ddl = {
        "DROP TABLE almacenes", "DROP TABLE conceptos_in",
        "CREATE TABLE almacenes (almacen_id INTEGER, nombre " + c.warehouseName + ", es_predet CHAR(1)" + latin + ")",
        "CREATE TABLE conceptos_in (concepto_in_id INTEGER, naturaleza CHAR(1)" + latin + ", nombre " + c.conceptName +
            ")"};
    for (const std::string& row : c.warehouses) ddl.push_back("INSERT INTO almacenes VALUES " + row);
    for (const std::string& row : c.concepts) ddl.push_back("INSERT INTO conceptos_in VALUES " + row);
    db_->exec(ddl);
    box_.shown.clear();
    app::TfMainInv& w = connected();
    EXPECT_TRUE(box_.shown.empty()) << box_.shown.front();
    std::vector<std::string> shownWarehouses{"< Todos >"}, shownConcepts{"< Todos >"};
    shownWarehouses.insert(shownWarehouses.end(), c.shownWarehouses.begin(), c.shownWarehouses.end());
    shownConcepts.insert(shownConcepts.end(), c.shownConcepts.begin(), c.shownConcepts.end());
    EXPECT_EQ(items(w.vAlm), shownWarehouses);
    EXPECT_EQ(items(w.vConInv), shownConcepts);
    EXPECT_EQ(w.vAlm->value(), c.preselected);
  }
}

// Some thousands of warehouses fill several blocks of rows: the default's
// flag is NULL in every row of the later blocks, where the rows of the
// first block that marked one lay before, and the last marked wins.
TEST_F(InventoryTest, ANullFlagInALaterBlockMarksNoDefault) {
  db_->exec(
      {"INSERT INTO almacenes SELECT r, 'Almacén ' || LPAD(r, 4, '0'), IIF(r <= 1000, 'S', NULL) FROM "
       "(SELECT ROW_NUMBER() OVER () AS r FROM rdb$types a CROSS JOIN rdb$types b ROWS 3000)"});
  ASSERT_EQ(db_->scalar("SELECT COUNT(*) FROM almacenes WHERE es_predet IS NULL"), 2000);
  app::TfMainInv& w = connected();
  EXPECT_TRUE(box_.shown.empty()) << box_.shown.front();
  const std::vector<std::string> shown = items(w.vAlm);
  ASSERT_EQ(shown.size(), 3001u);
  EXPECT_EQ(shown[3000], "Almacén 3000");
  EXPECT_EQ(w.vAlm->value(), "1000");
}

// A company with no warehouse, or no concept, has nothing to offer but
// "< Todos >": no record made of a row that was never fetched.
TEST_F(InventoryTest, AnEmptyListOffersTodosAlone) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::vector<std::string> warehouses, concepts;
  };
  const std::vector<Case> cases = {
      {"neither", {}, {"< Todos >"}, {"< Todos >"}},
      {"no warehouse",
       {"INSERT INTO conceptos_in VALUES (10, 'E', 'Compra')"},
       {"< Todos >"},
       {"< Todos >", "Entrada - Compra"}},
      {"no concept", {"INSERT INTO almacenes VALUES (1, 'Centro', 'S')"}, {"< Todos >", "Centro"}, {"< Todos >"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stop();
    db_->exec({"DELETE FROM almacenes", "DELETE FROM conceptos_in"});
    if (!c.rows.empty()) db_->exec(c.rows);
    box_.shown.clear();
    app::TfMainInv& w = connected();
    EXPECT_TRUE(box_.shown.empty()) << box_.shown.front();
    EXPECT_EQ(items(w.vAlm), c.warehouses);
    EXPECT_EQ(items(w.vConInv), c.concepts);
    EXPECT_EQ(w.mAlm.records().size(), c.warehouses.size() - 1);
    EXPECT_EQ(w.mConceptos.records().size(), c.concepts.size() - 1);
    EXPECT_TRUE(w.bEnviar->isEnabled());
  }
}

TEST_F(InventoryTest, ConnectingAgainReloadsWithoutDuplicates) {
  db_->exec({"INSERT INTO almacenes VALUES (1, 'Centro', 'N')", "INSERT INTO almacenes VALUES (7, 'Norte', 'S')",
             "INSERT INTO conceptos_in VALUES (1, 'E', 'Compra')"});
  app::TfMainInv& w = connected();
  // Moving off the preselected warehouse gives the reload something to undo: the value must go
  // from "-1" back to "7", the default marked in the table.
  w.vAlm->setCurrentIndex(0);
  ASSERT_EQ(w.vAlm->value(), "-1");
  // Editing the password enables "Conectar" again.
  QTest::keyClick(w.vPass, Qt::Key_Space);
  EXPECT_TRUE(w.bConecta->isEnabled());
  // The space typed above is now part of the password, so the right one is put back before the
  // click.
  w.vPass->setText(QString::fromStdString(FbServer::password()));
  // Each combo takes its list at once, not a row at a time: the warehouses
  // once emptied as their list is opened again, then both once filled.
  std::map<const QComboBox*, int> resets, inserted;
  // The casts give both elements the same type, which the braced list needs. The model is taken
  // here once, so the counts hold for a reload that keeps the combo's model and refills it.
  for (const QComboBox* combo : {static_cast<QComboBox*>(w.vAlm), static_cast<QComboBox*>(w.vConInv)}) {
    QObject::connect(combo->model(), &QAbstractItemModel::modelReset, &w, [&, combo] { ++resets[combo]; });
    QObject::connect(combo->model(), &QAbstractItemModel::rowsInserted, &w, [&, combo] { ++inserted[combo]; });
  }
  QTest::mouseClick(w.bConecta, Qt::LeftButton);
  EXPECT_TRUE(box_.shown.empty());
  EXPECT_EQ(resets[w.vAlm], 2);
  EXPECT_EQ(resets[w.vConInv], 1);
  EXPECT_TRUE(inserted.empty());
  EXPECT_EQ(items(w.vAlm), (std::vector<std::string>{"< Todos >", "Centro", "Norte"}));
  EXPECT_EQ(items(w.vConInv), (std::vector<std::string>{"< Todos >", "Entrada - Compra"}));
  EXPECT_EQ(w.vAlm->value(), "7");
}

TEST_F(InventoryTest, WrongPasswordLeavesTheListsAsTheyWere) {
  db_->run("INSERT INTO almacenes VALUES (1, 'Centro', 'S')");
  app::TfMainInv& w = connected();
  // The first connection succeeded and filled the lists. This one is refused, and what is checked
  // is that the refusal comes before either list is emptied, and that "Conectar" stays enabled for
  // another try.
  conectar("wrong");
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0], (ShownBox{"El nombre de usuario o la contraseña no son válidos", "Error", kError}));
  EXPECT_TRUE(w.bConecta->isEnabled());
  EXPECT_EQ(items(w.vAlm), (std::vector<std::string>{"< Todos >", "Centro"}));
  EXPECT_EQ(w.vAlm->value(), "1");
}

TEST_F(InventoryTest, FailureWhileReadingConceptsKeepsWhatWasRead) {
  // A concept id beyond 32 bits cannot be read as an integer.
  db_->exec({"INSERT INTO almacenes VALUES (5, 'Centro', 'S')", "DROP TABLE conceptos_in",
             "CREATE TABLE conceptos_in (concepto_in_id BIGINT, naturaleza CHAR(1), nombre VARCHAR(50))",
             "INSERT INTO conceptos_in VALUES (1, 'E', 'A')", "INSERT INTO conceptos_in VALUES (2, 'E', 'B')",
             "INSERT INTO conceptos_in VALUES (9999999999, 'S', 'C')"});
  // Set before connected(), so that the press of "Conectar" made inside it is recorded. The
  // expected list has a single "set" although two lists are read: the cursor belongs to the press,
  // not to each query.
  watchCursor();
  app::TfMainInv& w = connected();
  // The escaping error ends the press, and its wait cursor, before it is reported.
  EXPECT_EQ(cursor_, (std::vector<std::string>{"set", "restore", "box Tornavel"}));
  // The box appears after connected() has checked for an empty list of boxes, so its own check
  // does not trip on the failure provoked here.
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].caption, "Tornavel");
  EXPECT_EQ(box_.shown[0].flags, kError);
  EXPECT_EQ(items(w.vAlm), (std::vector<std::string>{"< Todos >", "Centro"}));
  EXPECT_EQ(w.vAlm->value(), "5");
  // 9999999999 is above 2147483647, the largest 32-bit integer. Its row has nature 'S' and is read
  // after both 'E' rows, so A and B are already in the list when the error comes.
  EXPECT_EQ(items(w.vConInv), (std::vector<std::string>{"< Todos >", "Entrada - A", "Entrada - B"}));
  // The connection itself was made, so "Conectar" is disabled; the load did not finish, so both
  // queue buttons are disabled too.
  EXPECT_FALSE(w.bConecta->isEnabled());
  EXPECT_FALSE(w.bEnviar->isEnabled());
  EXPECT_FALSE(w.bNoEnviar->isEnabled());
  EXPECT_FALSE(w.TranUPD.Active());
}

// A row that cannot be made a record ends the list there, also where the rows
// are read in blocks and more follow it in its block.
TEST_F(InventoryTest, ARecordThatCannotBeMadeEndsTheListAmongManyRows) {
  db_->exec({"INSERT INTO almacenes VALUES (5, 'Centro', 'S')", "DROP TABLE conceptos_in",
             "CREATE TABLE conceptos_in (concepto_in_id BIGINT, naturaleza CHAR(1), nombre VARCHAR(50))",
             "INSERT INTO conceptos_in SELECT r, 'E', 'Concepto ' || LPAD(r, 4, '0') FROM (SELECT ROW_NUMBER() "
             "OVER () AS r FROM rdb$types a CROSS JOIN rdb$types b ROWS 3000)",
             "INSERT INTO conceptos_in VALUES (9999999999, 'E', 'Concepto 0500b')"});
  app::TfMainInv& w = connected();
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].caption, "Tornavel");
  const std::vector<std::string> shown = items(w.vConInv);
  ASSERT_EQ(shown.size(), 501u);
  EXPECT_EQ(shown[1], "Entrada - Concepto 0001");
  EXPECT_EQ(shown[500], "Entrada - Concepto 0500");
}

// A fetch the server refuses half-way (here a value it cannot convert, in
// the third row) leaves the rows read before it in the list, and the default
// warehouse among them preselected.
TEST_F(InventoryTest, AFetchThatFailsHalfWayKeepsTheRowsBeforeIt) {
  db_->exec({"DROP TABLE almacenes",
             "CREATE TABLE almacenes_datos (almacen_id INTEGER, nombre VARCHAR(50), es_predet CHAR(1))",
             "INSERT INTO almacenes_datos VALUES (1, 'Centro', 'N')",
             "INSERT INTO almacenes_datos VALUES (2, 'Norte', 'S')",
             "INSERT INTO almacenes_datos VALUES (3, 'no es un número', 'N')",
             "INSERT INTO almacenes_datos VALUES (4, 'Sur', 'N')",
             "CREATE VIEW almacenes (almacen_id, nombre, es_predet) AS SELECT almacen_id, "
             "IIF(almacen_id = 3, CAST(CAST(nombre AS INTEGER) AS VARCHAR(50)), nombre), es_predet "
             "FROM almacenes_datos ORDER BY almacen_id"});
  app::TfMainInv& w = connected();
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].caption, "Tornavel");
  EXPECT_EQ(items(w.vAlm), (std::vector<std::string>{"< Todos >", "Centro", "Norte"}));
  EXPECT_EQ(w.vAlm->value(), "2");
  EXPECT_FALSE(w.bEnviar->isEnabled());
  EXPECT_FALSE(w.TranUPD.Active());
}

// Documents over two warehouses and two concepts.
class QueueTest : public InventoryTest {
 protected:
  void SetUp() override {
    InventoryTest::SetUp();
    // The dates frame March 2026: 101 and 102 fall on its first day, 104 on its last, 105 one day
    // after and 106 one day before. A range that dropped an end or reached too far would change
    // the counts. Over the whole month concept 10 matches 101 and 103, and warehouse 2 matches 103
    // and 104.
    db_->exec({"INSERT INTO almacenes VALUES (1, 'Centro', 'N')", "INSERT INTO almacenes VALUES (2, 'Norte', 'N')",
               "INSERT INTO conceptos_in VALUES (10, 'E', 'Compra')",
               "INSERT INTO conceptos_in VALUES (20, 'S', 'Venta')",
               "INSERT INTO doctos_in VALUES (101, '2026-03-01', 10, 1)",
               "INSERT INTO doctos_in VALUES (102, '2026-03-01', 20, 1)",
               "INSERT INTO doctos_in VALUES (103, '2026-03-15', 10, 2)",
               "INSERT INTO doctos_in VALUES (104, '2026-03-31', 20, 2)",
               "INSERT INTO doctos_in VALUES (105, '2026-04-01', 10, 1)",
               "INSERT INTO doctos_in VALUES (106, '2026-02-28', 10, 1)",
               // Sondel's own rows for other tables stay untouched.
               "INSERT INTO exp_sync_id VALUES (77, 101, 'U')"});
  }
  void choose(app::LookupCombo* combo, const std::string& value) {
    combo->setValue(value);
    // Reading the value back proves that the id is in the list. Without it a filter that was not
    // taken would look like a wrong count later on.
    ASSERT_EQ(combo->value(), value);
  }
};

TEST_F(QueueTest, EnviarQueuesTheDocumentsOfTheRangeAndFilters) {
  struct Case {
    const char* what;
    QDate from, to;
    std::string inventoryConcept, warehouse;
    std::vector<int> ids;
  };
  const QDate march1(2026, 3, 1), march31(2026, 3, 31);
  const std::vector<Case> cases = {
      {"no filter, both ends included", march1, march31, "-1", "-1", {101, 102, 103, 104}},
      {"a concept only", march1, march31, "10", "-1", {101, 103}},
      {"a warehouse only", march1, march31, "-1", "2", {103, 104}},
      {"both", march1, march31, "20", "2", {104}},
      {"one day", QDate(2026, 4, 1), QDate(2026, 4, 1), "-1", "-1", {105}},
      {"from after to", march31, march1, "-1", "-1", {}},
  };
  app::TfMainInv& w = connected();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the rows of table 1012 are cleared between cases, so the row of table 77 stays and must
    // head the expected queue each time.
    db_->run("DELETE FROM exp_sync_id WHERE tabla_id = 1012");
    setRange(c.from, c.to);
    choose(w.vConInv, c.inventoryConcept);
    choose(w.vAlm, c.warehouse);
    // One document has its own wording; zero takes the plural, so the reversed range reads "Se
    // enviarán 0 documentos" and is reported like any other press, not as an error.
    const std::string message =
        c.ids.size() == 1 ? "Se enviará un documento" : "Se enviarán " + std::to_string(c.ids.size()) + " documentos";
    EXPECT_EQ(press(w.bEnviar), (std::vector<ShownBox>{{message, "Aviso", kAviso}}));
    std::vector<std::string> expected{"77|101|U"};
    for (int id : c.ids) expected.push_back("1012|" + std::to_string(id) + "|U");
    EXPECT_EQ(queue(), expected);
    EXPECT_FALSE(w.TranUPD.Active());
  }
}

TEST_F(QueueTest, ConnectingAgainTakesTheWarehouseBackAndKeepsAListedConcept) {
  struct Case {
    const char* what;
    // An empty string means that nothing is changed. The counts follow from what is selected after
    // reconnecting: concept 10 in all warehouses gives 101 and 103, in warehouse 1 just 101, and
    // no filter at all gives the four documents of March.
    std::string meanwhile;  // changed on the server before "Conectar" is pressed again
    std::string warehouse, inventoryConcept;
    std::string sent;
  };
  const std::vector<Case> cases = {
      {"no default warehouse", "", "-1", "10", "Se enviarán 2 documentos"},
      {"a default warehouse by now", "UPDATE almacenes SET es_predet = 'S' WHERE almacen_id = 1", "1", "10",
       "Se enviará un documento"},
      {"the concept gone", "DELETE FROM conceptos_in WHERE concepto_in_id = 10", "-1", "-1",
       "Se enviarán 4 documentos"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stop();
    box_.shown.clear();
    // Undoes what the case before did on the server: the default mark is taken off, and UPDATE OR
    // INSERT puts concept 10 back whether or not it was deleted.
    db_->exec(
        {"UPDATE almacenes SET es_predet = 'N'", "UPDATE OR INSERT INTO conceptos_in VALUES (10, 'E', 'Compra')"});
    app::TfMainInv& w = connected();
    w.vAlm->setCurrentIndex(w.vAlm->findText("Norte"));
    w.vConInv->setCurrentIndex(w.vConInv->findText("Entrada - Compra"));
    ASSERT_EQ(w.vAlm->value(), "2");
    ASSERT_EQ(w.vConInv->value(), "10");
    if (!c.meanwhile.empty()) db_->run(c.meanwhile);
    // The operator edits the password, back to the same one, and connects again.
    QTest::keyClick(w.vPass, Qt::Key_X);
    QTest::keyClick(w.vPass, Qt::Key_Backspace);
    EXPECT_TRUE(press(w.bConecta).empty());
    EXPECT_EQ(w.vAlm->value(), c.warehouse);
    EXPECT_EQ(w.vConInv->value(), c.inventoryConcept);
    EXPECT_EQ(w.vAlm->currentText().toStdString(), c.warehouse == "-1" ? "< Todos >" : "Centro");
    setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
    EXPECT_EQ(press(w.bEnviar), (std::vector<ShownBox>{{c.sent, "Aviso", kAviso}}));
  }
}

TEST_F(QueueTest, NoEnviarRemovesOnlyQueuedInventoryDocuments) {
  // The two rows differ in d_tipo, and both must go: what decides is the table number, 1012, not
  // the type. Neither id is a document in doctos_in, so the removal does not depend on one
  // existing.
  db_->exec({"INSERT INTO exp_sync_id VALUES (1012, 9001, 'U')", "INSERT INTO exp_sync_id VALUES (1012, 9002, 'X')"});
  app::TfMainInv& w = connected();
  EXPECT_EQ(press(w.bNoEnviar), (std::vector<ShownBox>{{"Ya NO se enviarán 2 documentos", "Aviso", kAviso}}));
  EXPECT_EQ(queue(), (std::vector<std::string>{"77|101|U"}));
  EXPECT_EQ(press(w.bNoEnviar), (std::vector<ShownBox>{{"Ya NO se enviarán 0 documentos", "Aviso", kAviso}}));
  db_->run("INSERT INTO exp_sync_id VALUES (1012, 9003, 'U')");
  EXPECT_EQ(press(w.bNoEnviar), (std::vector<ShownBox>{{"Ya no se enviará un documento", "Aviso", kAviso}}));
}

TEST_F(QueueTest, PressingEnviarTwiceQueuesTheDocumentsAgain) {
  app::TfMainInv& w = connected();
  setRange(QDate(2026, 3, 15), QDate(2026, 3, 15));
  press(w.bEnviar);
  EXPECT_EQ(press(w.bEnviar), (std::vector<ShownBox>{{"Se enviará un documento", "Aviso", kAviso}}));
  // The queue does not look for a row already there: the second press adds 103 again and still
  // reports one document.
  EXPECT_EQ(queue(), (std::vector<std::string>{"77|101|U", "1012|103|U", "1012|103|U"}));
}

TEST_F(QueueTest, ChangeIsCommittedOnlyAfterTheCountIsRead) {
  app::TfMainInv& w = connected();
  setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
  // The count is read through the test's own connection, which sees committed rows only. -1 is no
  // possible count, so it would show that the box never came up. Enviar gives 1 while its box is
  // up and 1 + 4 = 5 afterwards; NO Enviar gives 5, then 1.
  std::int64_t seenWhileUp = -1;
  box_.whileUp = [&](const ShownBox&) { seenWhileUp = db_->scalar("SELECT COUNT(*) FROM exp_sync_id"); };
  press(w.bEnviar);
  EXPECT_EQ(seenWhileUp, 1);  // only Sondel's own row
  EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM exp_sync_id"), 5);
  press(w.bNoEnviar);
  EXPECT_EQ(seenWhileUp, 5);
  EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM exp_sync_id"), 1);
}

// A report that answers each count as it is told.
class AnsweringReport : public inventory::Report {
 public:
  explicit AnsweringReport(bool accept) : accept_(accept) {}
  bool count(inventory::Operation, std::int64_t) override { return accept_; }

 private:
  bool accept_;
};

// Turns an outcome into one string, so that an unexpected failure shows the server's error text in
// the comparison instead of just a different kind.
std::string told(const inventory::Outcome& o) {
  if (o.kind == inventory::Outcome::Kind::kCommitted) return std::to_string(o.count) + " committed";
  if (o.kind == inventory::Outcome::Kind::kDeclined) return std::to_string(o.count) + " rolled back";
  return o.error;
}

// A declined count (the command line's --simular) is rolled back there and
// then, on a connection that goes on: the next press must not carry it.
TEST_F(QueueTest, ADeclinedCountIsRolledBackWhileTheConnectionStays) {
  using namespace std::chrono;
  Session s(db_->path());
  // A Session arrives with a transaction already started. It is ended here because queueDocuments
  // starts its own on the same object.
  s.tr.Commit();
  AnsweringReport declining(false);
  EXPECT_EQ(told(inventory::queueDocuments(s.tr, s.q, declining, {2026y / March / 1, 2026y / March / 31, {}, {}})),
            "4 rolled back");
  EXPECT_FALSE(s.tr.Active());
  AnsweringReport accepting(true);
  EXPECT_EQ(told(inventory::queueDocuments(s.tr, s.q, accepting, {2026y / March / 15, 2026y / March / 15, {}, {}})),
            "1 committed");
  // If the declined press had stayed pending, this commit would have brought its four documents
  // along and 103 would stand beside 101, 102 and 104.
  EXPECT_EQ(queue(), (std::vector<std::string>{"77|101|U", "1012|103|U"}));
}

TEST_F(QueueTest, FailureRollsBackEverythingOfThePress) {
  // The queue refuses one document after others of the same statement went in.
  db_->exec({"CREATE EXCEPTION no_se_envia 'Documento bloqueado'",
             "CREATE TRIGGER exp_sync_id_bi FOR exp_sync_id BEFORE INSERT AS BEGIN "
             "IF (NEW.id = 104) THEN EXCEPTION no_se_envia; END"});
  app::TfMainInv& w = connected();
  // The statement inserts in order of document id, so 101, 102 and 103 go in before the trigger
  // refuses 104. The queue must still end with the row of table 77 alone.
  setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
  const std::vector<ShownBox> boxes = press(w.bEnviar);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].flags, kError);
  EXPECT_EQ(boxes[0].text.rfind("fMainInv.Query:\r\n", 0), 0u) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("Documento bloqueado"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(queue(), (std::vector<std::string>{"77|101|U"}));
  EXPECT_FALSE(w.TranUPD.Active());
  EXPECT_TRUE(w.bEnviar->isEnabled());
  // The next press works in a fresh transaction.
  setRange(QDate(2026, 3, 1), QDate(2026, 3, 1));
  EXPECT_EQ(press(w.bEnviar), (std::vector<ShownBox>{{"Se enviarán 2 documentos", "Aviso", kAviso}}));
}

TEST_F(QueueTest, RowHeldByAnotherTransactionFailsAtOnce) {
  db_->run("INSERT INTO exp_sync_id VALUES (1012, 5000, 'U')");
  app::TfMainInv& w = connected();
  Session other(db_->path());
  // The update is left uncommitted, so this session holds the row. The window's transaction does
  // not wait for locks: the press returns with an error box, where a waiting one would hang the
  // test, as the row is released only further down.
  other.run("update exp_sync_id set d_tipo = 'X' where id = 5000");

  const std::vector<ShownBox> boxes = press(w.bNoEnviar);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
  other.tr.Rollback();
  EXPECT_EQ(queue(), (std::vector<std::string>{"77|101|U", "1012|5000|U"}));
}

TEST_F(QueueTest, EachPressShowsOneWaitCursorLiftedBeforeEveryBox) {
  writeClientIni("EMPRESAS", db_->company());
  writeCatalogue("EMPRESAS", FbServer::host(), db_->directory());
  start();
  watchCursor();
  // Two pairs surround the notice: the first is the statement that counts, the second the commit
  // made once the box is closed. A refused press has a single pair, then its box.
  const std::vector<std::string> aviso{"set", "restore", "box Aviso", "set", "restore"};
  const std::vector<std::string> error{"set", "restore", "box Error"};
  // The suite's own calls into the database, made before a press, are not the press's.
  std::unique_ptr<Session> other;
  struct Case {
    const char* what;
    std::function<void()> before;
    std::function<void()> act;
    std::vector<std::string> seen;
  };
  const auto nothing = [] {};
  // The cases run in order on one window and build on each other: refused, connected, used, and
  // closed again by a wrong password. Moving one changes what the next starts from. The date range
  // is never set, since only the box's caption is recorded, not its count.
  const std::vector<Case> cases = {
      {"Conectar refused", nothing, [&] { conectar("wrong"); }, error},
      {"Conectar loads both lists", nothing, [&] { conectar(FbServer::password()); }, {"set", "restore"}},
      {"Enviar, then its commit once the count is read", nothing, [&] { press(window_->bEnviar); }, aviso},
      {"NO Enviar", nothing, [&] { press(window_->bNoEnviar); }, aviso},
      {"NO Enviar meets a row another user holds",
       [&] {
         db_->run("INSERT INTO exp_sync_id VALUES (1012, 5000, 'U')");
         other = std::make_unique<Session>(db_->path());
         other->run("update exp_sync_id set d_tipo = 'X' where id = 5000");
       },
       [&] { press(window_->bNoEnviar); }, error},
      {"choosing a warehouse calls no database",
       [&] { other.reset(); },
       [&] { window_->vAlm->setCurrentIndex(1); },
       {}},
      {"Enviar with the connection closed fails before reaching it",
       [&] { conectar("wrong"); },
       [&] { press(window_->bEnviar); },
       {"box Tornavel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The preparation may call the database and fire the hooks, so the record is cleared after it
    // and just before the press.
    c.before();
    cursor_.clear();
    c.act();
    EXPECT_EQ(cursor_, c.seen);
  }
}

TEST_F(QueueTest, ReadingADocumentChangedByAnotherTransactionDoesNotWait) {
  app::TfMainInv& w = connected();
  // Another user moves a document of the range out of it and has not committed.
  Session other(db_->path());
  // The press reads the last committed version of 103, still dated 15 March, so the document is
  // counted and queued although a newer, pending version exists.
  other.run("update doctos_in set fecha = '2025-01-01' where docto_in_id = 103");

  setRange(QDate(2026, 3, 15), QDate(2026, 3, 15));
  EXPECT_EQ(press(w.bEnviar), (std::vector<ShownBox>{{"Se enviará un documento", "Aviso", kAviso}}));
  other.tr.Rollback();
  EXPECT_EQ(queue(), (std::vector<std::string>{"77|101|U", "1012|103|U"}));
}

// While the window sits connected, the server must be free to collect old
// record versions: no transaction of the window's may stay open between
// presses, from "Conectar" on.
TEST_F(QueueTest, NoTransactionStaysOpenWhileTheWindowIsIdle) {
  // Leaves out the server's own attachments and the one asking, which has a transaction open in
  // order to ask. What remains is the window's.
  const std::string openTransactions =
      "SELECT COUNT(*) FROM MON$TRANSACTIONS t JOIN MON$ATTACHMENTS a "
      "ON a.MON$ATTACHMENT_ID = t.MON$ATTACHMENT_ID "
      "WHERE a.MON$SYSTEM_FLAG = 0 AND a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION";
  app::TfMainInv& w = connected();
  ASSERT_TRUE(w.LocalDB.Connected());
  EXPECT_EQ(db_->scalar(openTransactions), 0);
  setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
  EXPECT_EQ(press(w.bEnviar), (std::vector<ShownBox>{{"Se enviarán 4 documentos", "Aviso", kAviso}}));
  EXPECT_EQ(db_->scalar(openTransactions), 0);
  // The 1 seen while the box is up also proves that the query can see the window's transaction, so
  // the zeros around it mean something.
  box_.whileUp = [&](const ShownBox&) { EXPECT_EQ(db_->scalar(openTransactions), 1) << "the press's own"; };
  EXPECT_EQ(press(w.bNoEnviar), (std::vector<ShownBox>{{"Ya NO se enviarán 4 documentos", "Aviso", kAviso}}));
  box_.whileUp = nullptr;
  EXPECT_EQ(db_->scalar(openTransactions), 0);
}

TEST_F(QueueTest, TheServerSeesTheMicrosipRole) {
  // The server's side of the window's connection: a trigger on the queue
  // records the role it runs under.
  db_->exec({"GRANT USUARIO_MICROSIP TO SYSDBA", "CREATE TABLE rol_visto (rol VARCHAR(63))",
             "CREATE TRIGGER exp_sync_id_rol FOR exp_sync_id AFTER INSERT AS BEGIN "
             "INSERT INTO rol_visto VALUES (CURRENT_ROLE); END"});
  app::TfMainInv& w = connected();
  setRange(QDate(2026, 3, 15), QDate(2026, 3, 15));
  press(w.bEnviar);
  EXPECT_EQ(db_->rows("SELECT rol FROM rol_visto"), (std::vector<std::string>{"USUARIO_MICROSIP"}));
}

TEST_F(QueueTest, DatabaseMadeReadOnlyAfterConectar) {
  // Gives NO Enviar a row to delete; without one the press would have nothing to write, and a
  // read-only database would have nothing to refuse.
  db_->run("INSERT INTO exp_sync_id VALUES (1012, 9001, 'U')");
  app::TfMainInv& w = connected();
  setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
  // The switch forces the window's attachment off.
  setReadOnly(*db_, true);
  // Done in a destructor so that the database becomes writable again even when an ASSERT below
  // leaves the test early.
  struct Writable {
    TestDatabase& db;
    ~Writable() { setReadOnly(db, false); }  // so that the database can be dropped
  } writable{*db_};

  // Each press reports the lost attachment in one box: under "Error", or,
  // when the rollback that follows fails in turn, through the default error
  // handler, as that second error is not caught. Which of the two depends on
  // how far the server has got with closing the attachment.
  std::vector<ShownBox> boxes;
  // The second press shows that the loss is still reported in one box when the window has already
  // met it once.
  for (int i = 0; i < 2; ++i) {
    boxes = press(w.bEnviar);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].caption == "Error" || boxes[0].caption == "Tornavel") << boxes[0];
    EXPECT_EQ(boxes[0].flags, kError);
  }

  box_.shown.clear();
  // The password on screen is the right one already, and setting an equal text is no change.
  // Clearing it first makes it one, which enables "Conectar" if it is disabled.
  w.vPass->clear();
  conectar(FbServer::password());
  ASSERT_TRUE(box_.shown.empty()) << box_.shown.front();
  for (QPushButton* button : {w.bEnviar, w.bNoEnviar}) {
    SCOPED_TRACE(button->text().toStdString());
    boxes = press(button);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].flags, kError);
    EXPECT_EQ(boxes[0].text.rfind("fMainInv.Query:\r\n", 0), 0u) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("Attempted update on read-only database."), std::string::npos) << boxes[0].text;
    EXPECT_FALSE(w.TranUPD.Active());
    EXPECT_TRUE(button->isEnabled());
  }
  EXPECT_EQ(queue(), (std::vector<std::string>{"77|101|U", "1012|9001|U"}));
}

TEST_F(QueueTest, WithTheConnectionClosedTheRollbackErrorGoesToTheDefaultHandler) {
  app::TfMainInv& w = connected();
  conectar("wrong");  // the failed reconnection leaves the connection closed
  ASSERT_FALSE(w.LocalDB.Connected());
  // The press fails at starting its transaction, and the rollback meant to clean up then finds
  // none active. That second error replaces the first, which is why the text speaks of the
  // transaction and the caption is not "Error".
  const std::vector<ShownBox> boxes = press(w.bEnviar);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], (ShownBox{"fMainInv.TranUPD :Transaction is not active.", "Tornavel", kError}));
}

// Lines 6 and 7 come and go each with its own filter, and nothing else moves.
TEST(QueueStatement, EachFilterAddsItsOwnLine) {
  const std::vector<std::string> head{"insert into exp_sync_id", "(tabla_id,id,d_tipo)",
                                      "select 1012,d.docto_in_id,'U'", "from doctos_in d",
                                      "where d.fecha between :f1 and :f2"};
  struct Case {
    inventory::Filter inventoryConcept, warehouse;
    std::vector<std::string> filters;
  };
  // Zero and negative ids are real filters here; only nullopt leaves the line out. 2147483647 is
  // the largest 32-bit value and must be written in full, without separators.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, {}},
      {12, std::nullopt, {"  and d.concepto_in_id=12"}},
      {std::nullopt, -7, {"  and almacen_id=-7"}},
      {0, 2147483647, {"  and d.concepto_in_id=0", "  and almacen_id=2147483647"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected = head;
    // The filters go between the date condition and "order by", so the statement has 6 lines
    // without filters and 8 with both.
    expected.insert(expected.end(), c.filters.begin(), c.filters.end());
    expected.push_back("order by d.docto_in_id");
    EXPECT_EQ(inventory::queueLines(c.inventoryConcept, c.warehouse), expected);
  }
}

}  // namespace
}  // namespace tornavel::test
