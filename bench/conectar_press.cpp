// "Conectar" as the operator presses it: the real window, started from a
// Sondel folder (the working directory) and a Wine prefix (WINEPREFIX) that
// point at a company on the server, with the program's font and wait cursor.
// One untimed press warms the client library up; the second press, from the
// click until both combos are filled, is timed and printed in milliseconds,
// with the number of entries of each combo and the CPU milliseconds the
// process spent on it (less swayed by a busy machine than the wall time).
//
//   conectar_press PASSWORD [PRESSES]   (QT_QPA_PLATFORM picks offscreen or xcb;
//                                         more presses make a profile clearer)
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/lookupcombo.h"
#include "app/mainwindow.h"
#include "app/qtmessagebox.h"
#include "app/startup.h"
#include "app/waitcursor.h"
#include "settings/platform.h"

namespace {

double cpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fputs("usage: conectar_press PASSWORD [PRESSES]\n", stderr);
    return 2;
  }
  const QString password = QString::fromLocal8Bit(argv[1]);
  const int presses = argc == 3 ? std::max(2, std::atoi(argv[2])) : 2;
  QApplication app(argc, argv);
  tornavel::app::useDesignFont();
  tornavel::app::installWaitCursor();

  tornavel::app::QtMessageBox box;
  const auto platform = tornavel::settings::systemPlatform();
  tornavel::app::TfMainInv w(box, *platform);
  w.Run();
  settle();
  if (w.vUsuario->text().isEmpty()) {
    std::fputs("conectar_press: the window found no database\n", stderr);
    return 1;
  }

  double ms = 0, cpu = 0;
  for (int round = 0; round < presses; ++round) {
    w.vPass->setText(password + QLatin1Char(' '));  // trailing blanks are not sent
    w.vPass->setText(password);
    QElapsedTimer timer;
    const double cpu0 = cpuMs();
    timer.start();
    w.bConecta->click();
    ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    cpu = cpuMs() - cpu0;
    settle();
  }
  std::printf("%.3f %d %d %.3f\n", ms, w.vAlm->count(), w.vConInv->count(), cpu);
  tornavel::app::removeWaitCursor();
  return 0;
}
