// The yardstick for start-up and memory: the least a Qt 6 program does to put
// a window like Tornavel's on screen, one fixed-size titled QWidget.
#include <QApplication>
#include <QWidget>

#include "session/version.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  w.setWindowTitle(QStringLiteral(TORNAVEL_WINDOW_TITLE));
  w.setFixedSize(439, 348);
  w.show();
  return QApplication::exec();
}
