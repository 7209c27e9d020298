// A widget style, loaded into the real program through QT_STYLE_OVERRIDE,
// that stands for the operator in front of it: it writes every message box
// to standard error and presses its button as soon as it is shown. Lets a
// test run the program to its end without a person or a real display.

#include <QMessageBox>
#include <QProxyStyle>
#include <QStylePlugin>
#include <cstdio>

namespace {

class AnsweringStyle : public QProxyStyle {
 public:
  AnsweringStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

  void polish(QWidget* widget) override {
    QProxyStyle::polish(widget);
    if (auto* box = qobject_cast<QMessageBox*>(widget)) {
      std::fprintf(stderr, "[caja] %s | %s\n", qUtf8Printable(box->windowTitle()), qUtf8Printable(box->text()));
      std::fflush(stderr);
      QMetaObject::invokeMethod(box, &QDialog::accept, Qt::QueuedConnection);
    }
  }
};

}  // namespace

class AnsweringStylePlugin : public QStylePlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QStyleFactoryInterface" FILE "answeringstyle.json")

 public:
  QStyle* create(const QString& key) override {
    return key.compare(QLatin1String("respondedor"), Qt::CaseInsensitive) == 0 ? new AnsweringStyle : nullptr;
  }
};

#include "answeringstyle.moc"
