#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <stdexcept>
#include <vector>

#include "app/lookupcombo.h"
#include "app/messagebox.h"
#include "app/window_fixture.h"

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
  EXPECT_EQ(w.vConInv->value(), "-1");
  EXPECT_EQ(w.vAlm->value(), "-1");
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
      {"no settings file", [](WindowHarness&) {},
       {errorBox("Este programa debe estar en la misma carpeta que Sondel")}, "lbConexion"},
      {"empty company",
       [](WindowHarness& t) {
         t.writeClientIni("EMPRESAS", "");
         t.writeCatalogue("EMPRESAS", "", "C:\\");
       },
       {errorBox("Debe configurar una conexión a Microsip en Sondel")}, "EMPRESAS"},
      {"client file without its section; the server file is not read",
       [](WindowHarness& t) {
         t.cwd_.write("SondelCliente.ini", "[otra]\nconexion=EMPRESAS\nempresa=PRUEBA\n");
         t.cwd_.write("SondelServidor.ini", "[servidor_sondel]\nconexion=EMPRESAS\nempresa=PRUEBA\n");
         t.writeCatalogue("EMPRESAS", "", "C:\\");
       },
       {errorBox("Debe configurar una conexión a Microsip en Sondel")}, ""},
      {"connection missing from the XML catalogue",
       [](WindowHarness& t) {
         t.writeClientIni("OTRA", "PRUEBA");
         t.writeCatalogue("EMPRESAS", "", "C:\\");
       },
       {errorBox("No fue posible definir la conexión a la base de datos")}, "OTRA"},
      {"connection missing from the registry",
       [](WindowHarness& t) {
         t.writeClientIni("OTRA", "PRUEBA");
         t.prefix_.write("system.reg",
                         "WINE REGISTRY Version 2\n#arch=win32\n\n"
                         "[Software\\\\Microsip\\\\Conexiones\\\\EMPRESAS] 0\n\"Directorio de datos\"=\"C:\\\\\"\n\n");
       },
       {errorBox("No fue posible definir la conexión a la base de datos")}, "OTRA (no es válida)"},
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

TEST_F(WindowTest, BrokenRegistryFileReachesTheDefaultErrorHandler) {
  writeClientIni("EMPRESAS", "PRUEBA");
  prefix_.write("system.reg", "WINE REGISTRY Version 2\n#arch=win64\n\n[Software\\\\Wow6432Node\n");
  app::TfMainInv& w = start();
  ASSERT_EQ(box_.shown.size(), 2u);
  EXPECT_EQ(box_.shown[0].caption, "Tornavel");
  EXPECT_EQ(box_.shown[0].flags, app::MB_OK | app::MB_ICONERROR);
  EXPECT_NE(box_.shown[0].text.find("system.reg: line 4"), std::string::npos) << box_.shown[0];
  EXPECT_EQ(box_.shown[1], errorBox("No fue posible definir la conexión a la base de datos"));
  EXPECT_EQ(terminated_, 1);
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

TEST(DefaultErrorHandler, AppendsAPeriodByTheCharacterRule) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Falta el archivo", "Falta el archivo."}, {"Código 12", "Código 12."}, {"¿Seguro?", "¿Seguro?."},
      {"Listo.", "Listo."}, {"Cuidado!", "Cuidado!"}, {"(nada)", "(nada)"}, {"Año ñ", "Año ñ."}, {"", ""},
  };
  for (const auto& [message, shown] : cases) {
    RecordingBox box;
    app::guarded(box, [&] { throw std::runtime_error(message); });
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0], (ShownBox{shown, "Tornavel", app::MB_OK | app::MB_ICONERROR}));
  }
}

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
