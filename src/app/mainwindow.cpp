#include "app/mainwindow.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "app/boldlabel.h"
#include "app/boxreport.h"
#include "app/conectabd.h"
#include "app/datepicker.h"
#include "app/errorhandler.h"
#include "app/logo.h"
#include "app/lookupcombo.h"
#include "app/mensaje.h"
#include "app/messagebox.h"
#include "app/windowstyle.h"
#include "inventory/queue.h"
#include "session/company.h"
#include "session/login.h"
#include "session/startuptexts.h"
#include "session/version.h"

// The logo lives in this library's resources, which a static library must
// register itself.
static void initResources() { Q_INIT_RESOURCE(tornavel); }

namespace tornavel::app {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::chrono::year_month_day ymd(const QDate& d) {
  return std::chrono::year{d.year()} / static_cast<unsigned>(d.month()) / static_cast<unsigned>(d.day());
}

// Caption labels stand right-aligned against their boxes: the ones of the
// left column end at x = 72, "Hasta" at x = 220, left of the second picker.
QLabel* captionLabel(QWidget* parent, const char* name, const char* text, int right, int top, int left = 0) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignRight | Qt::AlignTop);
  l->setGeometry(left, top, right - left, 13);
  return l;
}

QLabel* valueLabel(QWidget* parent, const char* name, int left, int top) {
  auto* l = new BoldLabel(QString::fromLatin1(name), parent);
  l->setObjectName(QString::fromLatin1(name));
  l->move(left, top);
  l->adjustSize();
  return l;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, int left, int top) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(left, top, 75, 25);
  b->setEnabled(false);
  // Enter presses a button only while it has the focus: there is no default button.
  b->setAutoDefault(true);
  b->setDefault(false);
  return b;
}

DatePicker* datePicker(QWidget* parent, const char* name, int left, int top) {
  auto* d = new DatePicker(parent);
  d->setObjectName(QString::fromLatin1(name));
  d->setGeometry(left, top, 108, 21);
  d->setLocale(QLocale(QLocale::Spanish, QLocale::Mexico));
  d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  return d;
}

LookupCombo* lookupCombo(QWidget* parent, const char* name, int left, int top) {
  auto* c = new LookupCombo(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setGeometry(left, top, 344, 21);
  QFont f(QStringLiteral("Courier New"), 8);
  f.setStyleHint(QFont::Monospace);
  c->setFont(f);
  return c;
}

}  // namespace

TfMainInv::TfMainInv(MessageBox& box, const settings::Platform& platform, Seams seams, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      LocalDB("fMainInv.LocalDB"),
      TranUPD(LocalDB, "fMainInv.TranUPD"),
      Query(LocalDB, TranUPD, "fMainInv.Query"),
      box_(box),
      platform_(platform),
      seams_(std::move(seams)) {
  initResources();
  setObjectName(QStringLiteral("fMainInv"));
  setWindowTitle(QStringLiteral(TORNAVEL_WINDOW_TITLE));
  setFixedSize(439, 348);
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  createLoginControls();
  createLogo();
  createSendControls();
  linkCaptions();
  handle([this] { FormCreate(); });
}

TfMainInv::~TfMainInv() = default;

void TfMainInv::createLoginControls() {
  Label1 = captionLabel(this, "Label1", "Usuario:", 72, 16);
  vUsuario = new QLineEdit(this);
  vUsuario->setObjectName(QStringLiteral("vUsuario"));
  vUsuario->setGeometry(75, 12, 109, 21);
  vUsuario->setReadOnly(true);
  vUsuario->setMaxLength(31);
  // The box shows what it holds in capitals, whoever sets it.
  connect(vUsuario, &QLineEdit::textChanged, vUsuario, [this](const QString& t) {
    if (t != t.toUpper()) vUsuario->setText(t.toUpper());
  });
  Label2 = captionLabel(this, "Label2", "Conexión:", 72, 43);
  lbConexion = valueLabel(this, "lbConexion", 75, 43);
  Label3 = captionLabel(this, "Label3", "Contraseña:", 72, 71);
  vPass = new QLineEdit(this);
  vPass->setObjectName(QStringLiteral("vPass"));
  vPass->setGeometry(75, 67, 109, 21);
  vPass->setEchoMode(QLineEdit::Password);
  vPass->setStyle(windowStyle());  // "*" for each character
  vPass->setMaxLength(31);
  connect(vPass, &QLineEdit::textChanged, this, [this] { handle([this] { vPassChange(); }); });
  Label4 = captionLabel(this, "Label4", "Empresa:", 72, 99);
  lbEmpresa = valueLabel(this, "lbEmpresa", 75, 99);
  bConecta = button(this, "bConecta", "Conectar", 75, 118);
  connect(bConecta, &QPushButton::clicked, this, [this] { handle([this] { bConectaClick(); }); });
}

void TfMainInv::createLogo() {
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(313, 8, 118, 81);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Pre-scaled (see app/logo.h). The window's icon is only ever drawn small
  // and comes from the same picture.
  const QImage image = logo();
  if (!image.isNull()) {
    const QPixmap pixmap = QPixmap::fromImage(image);
    Image1->setPixmap(pixmap);
    setWindowIcon(QIcon(pixmap));
  }
}

void TfMainInv::createSendControls() {
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setGeometry(6, 158, 424, 5);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);

  Label7 = new BoldLabel(QStringLiteral("Enviar documentos de inventarios:"), this);
  Label7->setObjectName(QStringLiteral("Label7"));
  {
    QPalette p = Label7->palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::Highlight));
    Label7->setPalette(p);
    // The window paints in button colours, which its children would follow.
    Label7->setForegroundRole(QPalette::WindowText);
  }
  Label7->move(77, 181);
  Label7->adjustSize();

  Label5 = captionLabel(this, "Label5", "Desde:", 72, 204);
  vFecha1 = datePicker(this, "vFecha1", 77, 200);
  Label6 = captionLabel(this, "Label6", "Hasta", 220, 204, 185);  // clear of the first picker
  vFecha2 = datePicker(this, "vFecha2", 228, 200);
  Label8 = captionLabel(this, "Label8", "Concepto:", 72, 231);
  vConInv = lookupCombo(this, "vConInv", 77, 227);
  Label9 = captionLabel(this, "Label9", "Almacén:", 72, 258);
  vAlm = lookupCombo(this, "vAlm", 77, 254);
  bEnviar = button(this, "bEnviar", "Enviar", 77, 303);
  connect(bEnviar, &QPushButton::clicked, this, [this] { handle([this] { bEnviarClick(); }); });
  bNoEnviar = button(this, "bNoEnviar", "NO Enviar", 220, 303);
  connect(bNoEnviar, &QPushButton::clicked, this, [this] { handle([this] { bNoEnviarClick(); }); });
}

void TfMainInv::linkCaptions() {
  // Screen readers announce each input by its caption.
  Label1->setBuddy(vUsuario);
  Label3->setBuddy(vPass);
  Label5->setBuddy(vFecha1);
  Label6->setBuddy(vFecha2);
  Label8->setBuddy(vConInv);
  Label9->setBuddy(vAlm);
  Image1->setAccessibleName(QStringLiteral("Tornavel"));
  Image1->setAccessibleDescription(QStringLiteral("Tornavel"));

  QWidget* order[] = {vUsuario, vPass, bConecta, vFecha1, vFecha2, vConInv, vAlm, bEnviar, bNoEnviar};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

// One wait cursor for the whole press, lifted before any box it shows: an
// escaping error ends the press before the default handler reports it.
void TfMainInv::handle(const std::function<void()>& handler) {
  guarded(box_, [&] {
    const db::BusyAction press;
    handler();
  });
}

void TfMainInv::Run() {
  handle([this] { FormShow(); });
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  activateWindow();
}

void TfMainInv::FormCreate() {
  primeravez = true;
  err_conn = session::kErrNoConnection;
}

void TfMainInv::FormShow() {
  const QDate today = seams_.today ? seams_.today() : QDate::currentDate();
  vFecha1->setDate(today);
  vFecha2->setDate(today);
  readSettings();
  vPass->setFocus();
}

void TfMainInv::readSettings() {
  const session::Company c = session::lookupCompany(platform_, [this](const settings::SondelSettings& s) {
    vPass->clear();
    lbConexion->setText(q(s.connection));
    lbConexion->adjustSize();
    lbEmpresa->setText(q(s.company));
    lbEmpresa->adjustSize();
  });
  if (c.reached == session::Company::Reached::kLookedUp) DefineConexion(c);
  // The session says why no connection could be defined, at whichever step
  // it stopped: a catalogue looked up in vain included.
  if (c.error) err_conn = *c.error;
}

void TfMainInv::DefineConexion(const session::Company& c) {
  if (c.warning) Mensaje(box_, *c.warning, "Aviso del programa", MB_OK | MB_ICONINFORMATION);
  if (c.connectionLabel != c.connection) {
    lbConexion->setText(q(c.connectionLabel));
    lbConexion->adjustSize();
  }
  if (c.catalogue.databasePath) {
    LocalDB.DBName = *c.catalogue.databasePath;
    vUsuario->setText(QString::fromLatin1(session::kLoginUser));
  }
}

void TfMainInv::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) handle([this] { FormActivate(); });
}

void TfMainInv::FormActivate() {
  if (!primeravez) return;
  primeravez = false;
  if (vUsuario->text().isEmpty()) {
    Mensaje(box_, err_conn, "Error", MB_OK | MB_ICONERROR);
    if (seams_.terminate)
      seams_.terminate();
    else
      QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
  }
}

void TfMainInv::vPassChange() { bConecta->setEnabled(!vPass->text().isEmpty()); }

void TfMainInv::mConceptosCalcFields(const inventory::Concept& record, std::string& nomTipo) const {
  nomTipo.clear();
  inventory::appendDisplayName(record, nomTipo);
}

void TfMainInv::refreshCombos(std::int32_t defaultWarehouse) {
  // Room for every text at once: a buffer grown as it goes copies itself over and again.
  std::size_t bytes = 0;
  for (const inventory::Concept& c : mConceptos.records()) bytes += c.Nombre.size() + inventory::kNatureShownSize;
  LookupCombo::Entries concepts;
  concepts.reserve(mConceptos.records().size(), bytes);
  std::string nomTipo;
  for (const inventory::Concept& c : mConceptos.records()) {
    mConceptosCalcFields(c, nomTipo);
    concepts.add(c.ID, nomTipo);
  }
  vConInv->setEntries(mConceptos.Active(), std::move(concepts));
  bytes = 0;
  for (const inventory::Warehouse& a : mAlm.records()) bytes += a.Nombre.size();
  LookupCombo::Entries warehouses;
  warehouses.reserve(mAlm.records().size(), bytes);
  for (const inventory::Warehouse& a : mAlm.records()) warehouses.add(a.id, a.Nombre);
  vAlm->setEntries(mAlm.Active(), std::move(warehouses));
  if (defaultWarehouse > 0) vAlm->setValue(std::to_string(defaultWarehouse));
}

void TfMainInv::bConectaClick() {
  std::int32_t defaultWarehouse = 0;
  // The box's own text is the only copy of the password the window keeps.
  if (!ConectaBD(LocalDB, TranUPD, vUsuario->text().toStdString(), typedPassword(vPass->text()).view(), box_)) return;
  // The combos follow their lists again only at the end, once each, even
  // when the loading fails half-way.
  try {
    bConecta->setEnabled(false);
    mConceptos.Close();
    mConceptos.Open();
    mAlm.Close();
    mAlm.Open();
    // Only now does vAlm stop following mAlm: the empty list has already
    // taken its choice back to "< Todos >".
    vAlm->setEntries(mAlm.Active(), {});
    // Each press starts a transaction of its own and, being read committed,
    // sees the rows it would have seen in the loading's.
    inventory::loadLists(TranUPD, Query, mAlm, mConceptos, defaultWarehouse);
    vConInv->update();
    bEnviar->setEnabled(true);
    bNoEnviar->setEnabled(true);
  } catch (...) {
    refreshCombos(defaultWarehouse);
    throw;
  }
  refreshCombos(defaultWarehouse);
}

void TfMainInv::bEnviarClick() {
  BoxReport report(box_);
  report.tell(inventory::queueDocuments(
      TranUPD, Query, report, {ymd(vFecha1->date()), ymd(vFecha2->date()), vConInv->filter(), vAlm->filter()}));
}

void TfMainInv::bNoEnviarClick() {
  BoxReport report(box_);
  report.tell(inventory::unqueueDocuments(TranUPD, Query, report));
}

}  // namespace tornavel::app
