#pragma once
// The one window of the program. It owns every control and the database
// objects, and wires each event to the routines that do the work; those
// routines live in session/, settings/, inventory/ and db/ so they can be
// tested alone.

#include <QDate>
#include <QWidget>
#include <functional>
#include <string>

#include "app/datepicker.h"
#include "app/idlebox.h"
#include "app/messagebox.h"
#include "db/database.h"
#include "inventory/lists.h"

class QLabel;
class QLineEdit;
class QDateEdit;
class QPushButton;
class QFrame;

namespace tornavel::settings {
class Platform;
}
namespace tornavel::session {
struct Company;
}

namespace tornavel::app {

class LookupCombo;

class TfMainInv : public QWidget {
  Q_OBJECT

 public:
  struct Seams {
    std::function<QDate()> today;     // the clock; the system date when empty
    std::function<void()> terminate;  // ends the program; posts a quit when empty
  };

  TfMainInv(MessageBox& box, const settings::Platform& platform, Seams seams = {}, QWidget* parent = nullptr);
  ~TfMainInv() override;

  // Shows the window as the program starts: the show step first (its boxes
  // come before the window), then the window, centred.
  void Run();

  // Controls and components; LocalDB stays above TranUPD and Query, which are built on it.
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* lbConexion;
  QLabel* Label4;
  QLabel* lbEmpresa;
  QLineEdit* vUsuario;
  QLineEdit* vPass;
  QLabel* Label5;
  DatePicker* vFecha1;
  QLabel* Label6;
  DatePicker* vFecha2;
  db::Database LocalDB;
  db::Transaction TranUPD;
  db::Statement Query;
  QPushButton* bConecta;
  LookupCombo* vConInv;
  QLabel* Label8;
  inventory::ConceptList mConceptos;
  QPushButton* bEnviar;
  QPushButton* bNoEnviar;
  QLabel* Image1;
  QFrame* Bevel1;
  QLabel* Label7;
  inventory::WarehouseList mAlm;
  QLabel* Label9;
  LookupCombo* vAlm;

  // Event handlers.
  void FormShow();
  void bConectaClick();
  // Sets the record's display name, NomTipo, into `nomTipo`.
  void mConceptosCalcFields(const inventory::Concept& record, std::string& nomTipo) const;
  void vPassChange();
  void bEnviarClick();
  void bNoEnviarClick();
  void FormActivate();
  void FormCreate();

  bool firstActivationPending() const { return primeravez; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // The constructor's steps, in the order it takes them: linkCaptions needs every control.
  void createLoginControls();
  void createLogo();
  void createSendControls();
  void linkCaptions();  // buddies, accessible names, tab order
  void DefineConexion(const session::Company& c);
  void readSettings();
  void refreshCombos(std::int32_t defaultWarehouse);
  // Every handler runs under the default error handler.
  void handle(const std::function<void()>& handler);

  IdleBox box_;
  const settings::Platform& platform_;
  Seams seams_;
  std::string err_conn;
  bool primeravez = true;
};

}  // namespace tornavel::app
