#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResource>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/lookupcombo.h"
#include "app/messagebox.h"
#include "app/startup.h"
#include "app/window_fixture.h"
#include "session/version.h"

namespace tornavel::test {
namespace {

const ShownBox errorBox(const std::string& text) { return {text, "Error", app::MB_OK | app::MB_ICONERROR}; }

TEST_F(WindowTest, SuccessfulStartWaitsForThePassword) {
  writeClientIni("EMPRESAS", "PRUEBA");
  writeCatalogue("_EMPRESAS_", "srv:3051", "C:\\Datos\\");
  app::TfMainInv& w = start();

  EXPECT_TRUE(box_.shown.empty()) << box_.shown.front();
  EXPECT_EQ(terminated_, 0);
  EXPECT_EQ(w.LocalDB.DBName, "srv/3051:C:\\Datos\\PRUEBA.fdb");
  EXPECT_EQ(w.vUsuario->text(), "SYSDBA");
  EXPECT_EQ(w.lbConexion->text(), "EMPRESAS");
  EXPECT_EQ(w.lbEmpresa->text(), "PRUEBA");
  EXPECT_TRUE(w.lbConexion->font().bold());
  EXPECT_TRUE(w.lbEmpresa->font().bold());
  EXPECT_EQ(w.vFecha1->date(), kToday);
  EXPECT_EQ(w.vFecha2->date(), kToday);
  EXPECT_TRUE(w.vFecha1->calendarPopup());
  EXPECT_EQ(w.vFecha1->calendarWidget()->locale().language(), QLocale::Spanish);
  EXPECT_TRUE(w.vPass->text().isEmpty());
  EXPECT_EQ(QApplication::focusWidget(), w.vPass);
  EXPECT_FALSE(w.bConecta->isEnabled());
  EXPECT_FALSE(w.bEnviar->isEnabled());
  EXPECT_FALSE(w.bNoEnviar->isEnabled());
  EXPECT_EQ(w.windowTitle(), "Tornavel 1.22");
  EXPECT_EQ(w.size(), QSize(439, 348));
  EXPECT_EQ(w.Image1->pixmap().size(), QSize(113, 81));  // the logo, fitted to its box
  // What it draws is still the logo once the window is built.
  const QByteArray words = QResource(QStringLiteral(":/tornavel/logo-113x81.argb")).uncompressedData();
  const QImage logo(reinterpret_cast<const uchar*>(words.constData()), 113, 81, QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(w.Image1->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), logo);
  EXPECT_EQ(w.vConInv->value(), "-1");
  EXPECT_EQ(w.vAlm->value(), "-1");
}

// The caption's version is fixed text of the window's design, a second copy
// of the project version in CMakeLists.txt, written without the dot before
// the patch number (1.2.2 is "1.22"). A release that changes one and not the
// other fails here.
TEST_F(WindowTest, TitleCarriesTheProjectVersion) {
  const std::string version = std::to_string(TORNAVEL_VERSION_MAJOR) + "." + std::to_string(TORNAVEL_VERSION_MINOR) +
                              std::to_string(TORNAVEL_VERSION_PATCH);
  EXPECT_EQ(start().windowTitle().toStdString(), "Tornavel " + version) << "project version " TORNAVEL_FILE_VERSION;
}

TEST_F(WindowTest, StartUpFailuresShowTheirBoxAndEndTheProgram) {
  struct Case {
    const char* what;
    std::function<void(WindowHarness&)> setUp;
    std::vector<ShownBox> boxes;
    QString conexionLabel;
  };
  const std::string xmlWarning = "No fue posible cargar la configuración XML\r";
  const std::vector<Case> cases = {
      {"no settings file",
       [](WindowHarness&) {},
       {errorBox("Este programa debe estar en la misma carpeta que Sondel")},
       "lbConexion"},
      {"empty company",
       [](WindowHarness& t) {
         t.writeClientIni("EMPRESAS", "");
         t.writeCatalogue("EMPRESAS", "", "C:\\");
       },
       {errorBox("Debe configurar una conexión a Microsip en Sondel")},
       "EMPRESAS"},
      {"client file without its section; the server file is not read",
       [](WindowHarness& t) {
         t.cwd_.write("SondelCliente.ini", "[otra]\nconexion=EMPRESAS\nempresa=PRUEBA\n");
         t.cwd_.write("SondelServidor.ini", "[servidor_sondel]\nconexion=EMPRESAS\nempresa=PRUEBA\n");
         t.writeCatalogue("EMPRESAS", "", "C:\\");
       },
       {errorBox("Debe configurar una conexión a Microsip en Sondel")},
       ""},
      {"connection missing from the XML catalogue",
       [](WindowHarness& t) {
         t.writeClientIni("OTRA", "PRUEBA");
         t.writeCatalogue("EMPRESAS", "", "C:\\");
       },
       {errorBox("No fue posible definir la conexión a la base de datos")},
       "OTRA"},
      {"connection missing from the registry",
       [](WindowHarness& t) {
         t.writeClientIni("OTRA", "PRUEBA");
         t.prefix_.write("system.reg",
                         "WINE REGISTRY Version 2\n#arch=win32\n\n"
                         "[Software\\\\Microsip\\\\Conexiones\\\\EMPRESAS] 0\n\"Directorio de datos\"=\"C:\\\\\"\n\n");
       },
       {errorBox("No fue posible definir la conexión a la base de datos")},
       "OTRA (no es válida)"},
      {"malformed catalogue",
       [](WindowHarness& t) {
         t.writeClientIni("EMPRESAS", "PRUEBA");
         t.prefix_.write("drive_c/ProgramData/Microsip/ProgramData.xml", "<ProgramData>");
       },
       {{xmlWarning, "Aviso del programa", app::MB_OK | app::MB_ICONINFORMATION},
        errorBox("No fue posible definir la conexión a la base de datos")},
       "EMPRESAS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowHarness t;
    c.setUp(t);
    app::TfMainInv& w = t.start();
    ASSERT_EQ(t.box_.shown.size(), c.boxes.size());
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
      // The catalogue warning goes on with the parser's reason.
      if (c.boxes[i].caption == "Aviso del programa")
        EXPECT_EQ(t.box_.shown[i].text.rfind(c.boxes[i].text, 0), 0u) << t.box_.shown[i];
      else
        EXPECT_EQ(t.box_.shown[i], c.boxes[i]);
    }
    EXPECT_EQ(t.terminated_, 1);
    EXPECT_TRUE(w.vUsuario->text().isEmpty());
    EXPECT_EQ(w.lbConexion->text(), c.conexionLabel);
  }
}

// The names from Sondel's settings are shown before the catalogue is looked
// up: behind the error boxes they stand in the window, not its placeholders,
// and the password box has been emptied.
TEST_F(WindowTest, BrokenRegistryFileReachesTheDefaultErrorHandler) {
  writeClientIni("EMPRESAS", "PRUEBA");
  prefix_.write("system.reg", "WINE REGISTRY Version 2\n#arch=win64\n\n[Software\\\\Wow6432Node\n");
  beforeRun_ = [](app::TfMainInv& w) { w.vPass->setText(QStringLiteral("anterior")); };
  app::TfMainInv& w = start();
  ASSERT_EQ(box_.shown.size(), 2u);
  EXPECT_EQ(box_.shown[0].caption, "Tornavel");
  EXPECT_EQ(box_.shown[0].flags, app::MB_OK | app::MB_ICONERROR);
  EXPECT_NE(box_.shown[0].text.find("system.reg: line 4"), std::string::npos) << box_.shown[0];
  EXPECT_EQ(box_.shown[1], errorBox("No fue posible definir la conexión a la base de datos"));
  EXPECT_EQ(terminated_, 1);
  EXPECT_EQ(w.lbConexion->text(), "EMPRESAS");
  EXPECT_EQ(w.lbEmpresa->text(), "PRUEBA");
  EXPECT_TRUE(w.vPass->text().isEmpty());
  // The show step stopped at the error: the focus was not moved.
  EXPECT_NE(QApplication::focusWidget(), w.vPass);
}

TEST_F(WindowTest, SettingsFileIsFoundWhateverTheLetterCaseButNotAsAFolder) {
  cwd_.mkdir("SondelCliente.ini");
  cwd_.write("sondelservidor.INI", "[SERVIDOR_SONDEL]\nConexion = \"EMPRESAS\"\nEMPRESA=PRUEBA\n");
  writeCatalogue("EMPRESAS", "", "/datos/");
  app::TfMainInv& w = start();
  EXPECT_TRUE(box_.shown.empty());
  EXPECT_EQ(w.LocalDB.DBName, "/datos/PRUEBA.fdb");
}

TEST_F(WindowTest, StartUpCheckRunsOnlyAtTheFirstActivation) {
  app::TfMainInv& w = start();
  ASSERT_EQ(box_.shown.size(), 1u);
  w.FormActivate();
  w.FormActivate();
  EXPECT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(terminated_, 1);
}

TEST_F(WindowTest, PasswordEnablesConectarWhileItIsNotEmpty) {
  writeClientIni("EMPRESAS", "PRUEBA");
  writeCatalogue("EMPRESAS", "", "/nowhere/");
  app::TfMainInv& w = start();
  QTest::keyClick(w.vPass, Qt::Key_A);
  EXPECT_TRUE(w.bConecta->isEnabled());
  QTest::keyClick(w.vPass, Qt::Key_Backspace);
  EXPECT_FALSE(w.bConecta->isEnabled());
  QTest::keyClicks(w.vPass, "   ");
  EXPECT_TRUE(w.bConecta->isEnabled());
  w.vPass->setText(QString());
  EXPECT_FALSE(w.bConecta->isEnabled());
  // The box holds at most 31 characters and shows none of them.
  QTest::keyClicks(w.vPass, QString(40, QLatin1Char('x')));
  EXPECT_EQ(w.vPass->text().size(), 31);
  EXPECT_EQ(w.vPass->echoMode(), QLineEdit::Password);
  EXPECT_EQ(w.vPass->displayText(), QString(31, QLatin1Char('*')));
}

TEST_F(WindowTest, KeyboardFollowsTheTabOrderAndHasNoDefaultButton) {
  writeClientIni("EMPRESAS", "PRUEBA");
  writeCatalogue("EMPRESAS", "", "/nowhere/");
  app::TfMainInv& w = start();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

  // Tab skips the disabled "Conectar".
  w.vPass->setFocus();
  QTest::keyClick(w.vPass, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w.vFecha1);

  QTest::keyClicks(w.vPass, "clave");
  w.vPass->setFocus();
  // Enter in the password box presses nothing: a press would try to connect
  // and report the failure.
  QTest::keyClick(w.vPass, Qt::Key_Return);
  EXPECT_TRUE(box_.shown.empty());
  QTest::keyClick(w.vPass, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w.bConecta);

  // Escape does not close the window.
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_TRUE(w.isVisible());

  // Enter on the focused button presses it.
  QTest::keyClick(w.bConecta, Qt::Key_Return);
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].caption, "Error");
}

TEST_F(WindowTest, UserBoxIsReadOnlyAndUpperCase) {
  app::TfMainInv& w = start();
  EXPECT_TRUE(w.vUsuario->isReadOnly());
  w.vUsuario->setText("sysdba");
  EXPECT_EQ(w.vUsuario->text(), "SYSDBA");
  EXPECT_EQ(w.vUsuario->maxLength(), 31);
}

std::string focusName() {
  const QWidget* f = QApplication::focusWidget();
  return f ? f->objectName().toStdString() : "(nothing)";
}

// Key presses as the platform delivers them: to the window, which hands them
// to the focused control or to an open drop-down.
void pressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(window->windowHandle(), key, mods);
}

TEST_F(WindowTest, TabWalksEveryStopForwardsAndBackwards) {
  writeClientIni("EMPRESAS", "PRUEBA");
  writeCatalogue("EMPRESAS", "", "/nowhere/");
  app::TfMainInv& w = start();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  struct Case {
    const char* what;
    bool password, sending;  // "Conectar" on; "Enviar" and "NO Enviar" on, as after a loading
    std::vector<QWidget*> stops;
  };
  const std::vector<Case> cases = {
      {"at start", false, false, {w.vUsuario, w.vPass, w.vFecha1, w.vFecha2, w.vConInv, w.vAlm}},
      {"with a password", true, false, {w.vUsuario, w.vPass, w.bConecta, w.vFecha1, w.vFecha2, w.vConInv, w.vAlm}},
      {"connected",
       false,
       true,
       {w.vUsuario, w.vPass, w.vFecha1, w.vFecha2, w.vConInv, w.vAlm, w.bEnviar, w.bNoEnviar}},
      {"connected, password edited",
       true,
       true,
       {w.vUsuario, w.vPass, w.bConecta, w.vFecha1, w.vFecha2, w.vConInv, w.vAlm, w.bEnviar, w.bNoEnviar}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.vPass->setText(c.password ? "clave" : "");
    w.bEnviar->setEnabled(c.sending);
    w.bNoEnviar->setEnabled(c.sending);
    ASSERT_EQ(w.bConecta->isEnabled(), c.password);
    w.vUsuario->setFocus(Qt::OtherFocusReason);
    // Twice round, so that the step from the last stop back to the first counts too.
    for (std::size_t i = 1; i <= 2 * c.stops.size(); ++i) {
      pressKey(&w, Qt::Key_Tab);
      EXPECT_EQ(focusName(), c.stops[i % c.stops.size()]->objectName().toStdString()) << "forwards, press " << i;
    }
    for (std::size_t i = 1; i <= 2 * c.stops.size(); ++i) {
      pressKey(&w, Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_EQ(focusName(), c.stops[(2 * c.stops.size() - i) % c.stops.size()]->objectName().toStdString())
          << "backwards, press " << i;
    }
  }
}

TEST_F(WindowTest, DatePickersTakeTheKeysOfTheWindowsDatePicker) {
  app::TfMainInv& w = start();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  app::DatePicker* d = w.vFecha1;
  QCalendarWidget* calendar = d->calendarWidget();
  auto focusOnDay = [&] {
    d->setDate(kToday);
    w.vPass->setFocus(Qt::OtherFocusReason);
    pressKey(&w, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), d);
  };

  // Up and Down change the selected part; Left and Right choose the part.
  focusOnDay();
  pressKey(&w, Qt::Key_Up);
  EXPECT_EQ(d->date(), QDate(2026, 12, 15));
  pressKey(&w, Qt::Key_Right);
  pressKey(&w, Qt::Key_Down);
  EXPECT_EQ(d->date(), QDate(2026, 11, 15));
  pressKey(&w, Qt::Key_Right);
  pressKey(&w, Qt::Key_Up);
  EXPECT_EQ(d->date(), QDate(2027, 11, 15));
  pressKey(&w, Qt::Key_Right);  // the year is the last part
  pressKey(&w, Qt::Key_Down);
  EXPECT_EQ(d->date(), QDate(2026, 11, 15));
  pressKey(&w, Qt::Key_Left);
  pressKey(&w, Qt::Key_Left);
  pressKey(&w, Qt::Key_Left);  // the day is the first
  pressKey(&w, Qt::Key_Down);
  EXPECT_EQ(d->date(), QDate(2026, 11, 14));

  // Digits type the selected part.
  focusOnDay();
  pressKey(&w, Qt::Key_2);
  pressKey(&w, Qt::Key_5);
  EXPECT_EQ(d->date(), QDate(2026, 12, 25));

  // Alt+Down and F4 drop the calendar down; Escape closes it and leaves the
  // date alone, even after moving about in it.
  for (const auto& [key, mods] : {std::pair{Qt::Key_Down, Qt::AltModifier}, std::pair{Qt::Key_F4, Qt::NoModifier}}) {
    SCOPED_TRACE(QKeySequence(key | mods).toString().toStdString());
    focusOnDay();
    pressKey(&w, key, mods);
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_EQ(d->date(), kToday);
    pressKey(&w, Qt::Key_Right);
    pressKey(&w, Qt::Key_Down);
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 12, 22));
    pressKey(&w, Qt::Key_Escape);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(d->date(), kToday);
    EXPECT_TRUE(w.isVisible());
  }

  // Enter takes the highlighted day.
  focusOnDay();
  pressKey(&w, Qt::Key_F4);
  ASSERT_TRUE(calendar->isVisible());
  pressKey(&w, Qt::Key_Left);
  pressKey(&w, Qt::Key_Return);
  EXPECT_FALSE(calendar->isVisible());
  EXPECT_EQ(d->date(), QDate(2026, 12, 13));
  EXPECT_EQ(QApplication::focusWidget(), d);
}

TEST_F(WindowTest, ScreenReadersHearEachInputByItsCaption) {
  writeClientIni("EMPRESAS", "PRUEBA");
  writeCatalogue("EMPRESAS", "", "/nowhere/");
  app::TfMainInv& w = start();
  struct Case {
    QWidget* input;
    QAccessible::Role role;
    QString name;
    QLabel* caption;
  };
  const std::vector<Case> cases = {
      {w.vUsuario, QAccessible::EditableText, "Usuario:", w.Label1},
      {w.vPass, QAccessible::EditableText, "Contraseña:", w.Label3},
      {w.vFecha1, QAccessible::SpinBox, "Desde:", w.Label5},
      {w.vFecha2, QAccessible::SpinBox, "Hasta", w.Label6},
      // A combo is named by what it shows; its caption comes as its label.
      {w.vConInv, QAccessible::ComboBox, "< Todos >", w.Label8},
      {w.vAlm, QAccessible::ComboBox, "< Todos >", w.Label9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input->objectName().toStdString());
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.input);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), c.role);
#ifdef _WIN32
    // Qt names a combo by its caption there, as Windows' own combos are named.
    EXPECT_EQ(a->text(QAccessible::Name), c.role == QAccessible::ComboBox ? c.caption->text() : c.name);
#else
    EXPECT_EQ(a->text(QAccessible::Name), c.name);
#endif
    const auto labels = a->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].first->object(), c.caption);
    EXPECT_EQ(labels[0].first->text(QAccessible::Name), c.name == "< Todos >" ? c.caption->text() : c.name);
    // The captions read as designed, with no access-key marks.
    EXPECT_FALSE(c.caption->text().contains('&'));
  }
  QAccessibleInterface* logo = QAccessible::queryAccessibleInterface(w.Image1);
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->text(QAccessible::Description), "Tornavel");
}

TEST_F(WindowTest, ComboListDropsDownUnderTheComboAsWideAsIt) {
  app::TfMainInv& w = start();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  app::LookupCombo::Entries entries;
  for (int i = 1; i <= 30; ++i) entries.add(i, "Salida  - " + std::string(45, static_cast<char>('A' + i % 26)));
  w.vConInv->setEntries(true, entries);
  w.vConInv->showPopup();
  QWidget* list = w.vConInv->view()->window();
  ASSERT_TRUE(list->isVisible());
  const QRect combo(w.vConInv->mapToGlobal(QPoint(0, 0)), w.vConInv->size());
  EXPECT_EQ(list->geometry().left(), combo.left());
  EXPECT_EQ(list->width(), combo.width());
  EXPECT_GE(list->geometry().top(), combo.bottom());
  // Up to the visible-items count, the rest behind a scroll bar, every row
  // one line high.
  QAbstractItemView* view = w.vConInv->view();
  const int rowHeight = view->visualRect(w.vConInv->model()->index(0, 0)).height();
  EXPECT_LE(list->height(), (w.vConInv->maxVisibleItems() + 1) * rowHeight);
  EXPECT_GE(list->height(), w.vConInv->maxVisibleItems() * rowHeight);
  EXPECT_EQ(view->visualRect(w.vConInv->model()->index(30, 0)).height(), rowHeight);
  EXPECT_TRUE(view->verticalScrollBar()->isVisible());
  EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
  // An entry longer than the list is cut at its edge, not shortened with an ellipsis.
  EXPECT_EQ(view->textElideMode(), Qt::ElideNone);
  EXPECT_EQ(view->model()->index(1, 0).data().toString(), QString::fromStdString(std::string(entries.text(0))));
  // The list speaks the combo's fixed-pitch font, where the natures line up.
  EXPECT_EQ(w.vConInv->view()->font().family(), "Courier New");
  w.vConInv->hidePopup();
}

// Typing the first letters of an entry chooses it, in the closed combo as in
// its open list, "< Todos >" and accented names included.
TEST_F(WindowTest, ComboFindsAnEntryByItsFirstLetters) {
  app::TfMainInv& w = start();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  const app::LookupCombo::Entries entries = {{10, "Entrada - Ajuste"},
                                             {20, "Entrada - Compra"},
                                             {30, "Salida  - Venta"},
                                             {40, "Salida  - Merma"},
                                             {50, "Ñuñoa"}};
  struct Case {
    const char* what;
    bool open;
    QString keys;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"closed, an accented letter", false, QStringLiteral("Ñ"), "50"},
      {"closed, one letter", false, "S", "30"},
      {"closed, several letters", false, "Ent", "10"},
      {"open, several letters", true, "Salida  - M", "40"},
      {"open, one letter", true, "E", "10"},
      {"open, back to all", true, "<", "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.vConInv->setEntries(true, entries);
    w.vConInv->setValue(c.value == "-1" ? "20" : "-1");
    w.vConInv->setFocus(Qt::OtherFocusReason);
    if (c.open) {
      w.vConInv->showPopup();
      ASSERT_TRUE(w.vConInv->view()->isVisible());
    }
    for (const QChar ch : c.keys)  // key codes of Latin-1 are its upper-case characters
      QTest::sendKeyEvent(QTest::Click, w.windowHandle(), static_cast<Qt::Key>(ch.toUpper().unicode()), QString(ch),
                          Qt::NoModifier);
    if (c.open) {
      QTest::keyClick(w.windowHandle(), Qt::Key_Return);
      EXPECT_FALSE(w.vConInv->view()->isVisible());
    }
    EXPECT_EQ(w.vConInv->value(), c.value);
    // Each search starts afresh.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
  }
}

// How much darker than the background a rendering is, summed over its pixels.
double ink(const QImage& image) {
  double sum = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) sum += 255 - qGray(image.pixel(x, y));
  return sum;
}

double inkAt(QWidget* widget, qreal scale) {
  QImage image(widget->size() * scale, QImage::Format_ARGB32);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::white);
  widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return ink(image);
}

TEST_F(WindowTest, BoldLabelsStayBoldAtEveryScale) {
  const QFont suiteFont = QApplication::font();
  app::useDesignFont();
  struct Restore {
    QFont font;
    ~Restore() { QApplication::setFont(font); }
  } restore{suiteFont};
  ASSERT_EQ(QFontInfo(QApplication::font()).family(), "Tahoma") << "the window's font is missing";
  writeClientIni("DEMO", "DEMO");
  writeCatalogue("DEMO", "", "/nowhere/");
  app::TfMainInv& w = start();
  for (QLabel* bold : {w.lbConexion, w.lbEmpresa, w.Label7}) {
    SCOPED_TRACE(bold->objectName().toStdString());
    // The same text in the same face, not bold.
    QLabel regular(bold->text());
    QFont f = bold->font();
    f.setBold(false);
    regular.setFont(f);
    regular.setPalette(bold->palette());
    regular.setForegroundRole(bold->foregroundRole());
    regular.resize(bold->size());
    // The screen's own scale too, when the suite runs on a scaled one.
    for (qreal scale : {1.0, 1.5, 2.0, 3.0, w.devicePixelRatioF()}) {
      SCOPED_TRACE(scale);
      // Bold strokes are about half as thick again as regular ones.
      EXPECT_GT(inkAt(bold, scale) / inkAt(&regular, scale), 1.3);
    }
  }
}

}  // namespace
}  // namespace tornavel::test
