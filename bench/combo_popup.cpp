// Opening the concept combo's list with many concepts, against a plain
// QComboBox holding the same texts in the same font, at the same size. Each
// pair builds both afresh and opens each list once, from the call until the
// list has painted; the order within a pair alternates. Prints one line
// "ours reference" in milliseconds per pair.
//
//   combo_popup PAIRS ENTRIES      (QT_QPA_PLATFORM picks offscreen or xcb)
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/lookupcombo.h"
#include "app/mainwindow.h"
#include "app/qtmessagebox.h"
#include "app/startup.h"
#include "settings/platform.h"

namespace {

// Sees the first paint of any window other than the combo's own: the list.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(const QWidget* home) : home_(home) {}
  bool painted = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->window() != home_) painted = true;
    return false;
  }

 private:
  const QWidget* home_;
};

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

double openList(QComboBox* combo) {
  PaintWatch watch(combo->window());
  qApp->installEventFilter(&watch);
  QElapsedTimer timer;
  timer.start();
  combo->showPopup();
  while (!watch.painted && timer.elapsed() < 5000) QApplication::processEvents();
  const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  qApp->removeEventFilter(&watch);
  if (!watch.painted) {
    std::fputs("combo_popup: the list never painted\n", stderr);
    std::exit(1);
  }
  combo->hidePopup();
  settle();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: combo_popup PAIRS ENTRIES\n", stderr);
    return 2;
  }
  const int pairs = std::atoi(argv[1]);
  const int entries = std::atoi(argv[2]);
  QApplication app(argc, argv);
  tornavel::app::useDesignFont();

  tornavel::app::LookupCombo::Entries records;
  QStringList texts{QStringLiteral("< Todos >")};
  for (int i = 1; i <= entries; ++i) {
    const QString name = (i <= entries / 2 ? QStringLiteral("Entrada - ") : QStringLiteral("Salida  - ")) +
                         QStringLiteral("Concepto de inventario %1").arg(i, 5, 10, QLatin1Char('0'));
    records.add(i, name.toStdString());
    texts.append(name);
  }

  tornavel::app::QtMessageBox box;
  const auto platform = tornavel::settings::systemPlatform();
  for (int pair = 0; pair < pairs; ++pair) {
    auto w = std::make_unique<tornavel::app::TfMainInv>(box, *platform);
    w->vConInv->setEntries(true, records);
    w->Run();  // from the Sondel folder, so the start-up check passes

    auto plainWindow = std::make_unique<QWidget>();
    plainWindow->setFixedSize(439, 348);
    auto* plain = new QComboBox(plainWindow.get());
    plain->setGeometry(w->vConInv->geometry());
    plain->setFont(w->vConInv->font());
    plain->addItems(texts);
    plainWindow->show();
    settle();

    double ours, reference;
    if (pair % 2 == 0) {
      ours = openList(w->vConInv);
      reference = openList(plain);
    } else {
      reference = openList(plain);
      ours = openList(w->vConInv);
    }
    std::printf("%.3f %.3f\n", ours, reference);
    std::fflush(stdout);
  }
  return 0;
}
