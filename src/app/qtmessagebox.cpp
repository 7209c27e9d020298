/*
 * Translates a Windows-style message request into a Qt dialog and blocks the caller until it is
 * closed.
 */
#include "app/qtmessagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace tornavel::app {

int QtMessageBox::show(const std::string& text, const std::string& caption, unsigned flags) {
  // Windows breaks lines at CR as well as at CR LF; Qt only at LF.
  QString body = QString::fromStdString(text);
  // Pairs go first: the other way round, "a\r\nb" would come out with two line breaks.
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QMessageBox::Icon icon = (flags & 0xF0) == MB_ICONERROR         ? QMessageBox::Critical
                                 : (flags & 0xF0) == MB_ICONINFORMATION ? QMessageBox::Information
                                                                        : QMessageBox::NoIcon;
  QMessageBox box(icon, QString::fromStdString(caption), body, QMessageBox::Ok, QApplication::activeWindow());
  // Left to guess, Qt could take a text containing tags for HTML and lose its line breaks.
  box.setTextFormat(Qt::PlainText);
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
  // Escape counts as OK too, so exec's result has nothing to add.
  return IDOK;
}

}  // namespace tornavel::app
