// The least a Qt 6 program does to put a window with any text on screen: the
// bare window with one label. Its first text makes Qt read the system's font
// configuration, list its fonts and open one, which the bare window never
// does; any window the operator can read pays at least this.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "session/version.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  w.setWindowTitle(QStringLiteral(TORNAVEL_WINDOW_TITLE));
  w.setFixedSize(439, 348);
  QLabel label(QStringLiteral("Usuario"), &w);
  label.move(16, 16);
  w.show();
  return QApplication::exec();
}
