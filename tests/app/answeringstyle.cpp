// Widget styles, loaded into the real program through QT_STYLE_OVERRIDE,
// that stand for the operator in front of it. Let a test run the program to
// its end without a person or a real display.
//
// "respondedor" writes every message box to standard error and presses its
// button as soon as it is shown.
//
// "operador" does the same, and also works the window as an operator does:
// types the password from TORNAVEL_OPERADOR_CONTRASENA, presses "Conectar"
// and writes "[conectado]" once "Enviar" is enabled; then presses the
// button named in TORNAVEL_OPERADOR_PULSA, if any, or else writes
// "[en espera]" as the event loop first goes to wait with nothing left to do,
// as it waits while the operator reads the window. A box whose caption is
// TORNAVEL_OPERADOR_DEJA is left up until SIGUSR1 comes; after that signal,
// once every box is closed, the window is closed too.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStylePlugin>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

QString env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

void say(const QString& line) {
  std::fprintf(stderr, "%s\n", qUtf8Printable(line));
  std::fflush(stderr);
}

void answerAndSay(QMessageBox* box) {
  say(QStringLiteral("[caja] %1 | %2").arg(box->windowTitle(), box->text()));
  QMetaObject::invokeMethod(box, &QDialog::accept, Qt::QueuedConnection);
}

class AnsweringStyle : public QProxyStyle {
 public:
  AnsweringStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

  void polish(QWidget* widget) override {
    QProxyStyle::polish(widget);
    if (auto* box = qobject_cast<QMessageBox*>(widget)) answerAndSay(box);
  }
};

int wakeUp[2] = {-1, -1};

extern "C" void onUsr1(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t w = ::write(wakeUp[1], &byte, 1);
}

class OperatorStyle : public QProxyStyle {
 public:
  OperatorStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

  void polish(QWidget* widget) override {
    QProxyStyle::polish(widget);
    if (auto* box = qobject_cast<QMessageBox*>(widget)) {
      if (box->windowTitle() == env("TORNAVEL_OPERADOR_DEJA") && !released_) {
        say(QStringLiteral("[caja arriba] %1 | %2").arg(box->windowTitle(), box->text()));
        held_ = box;
      } else {
        answerAndSay(box);
      }
      return;
    }
    if (widget->objectName() == QLatin1String("fMainInv") && !window_) {
      window_ = widget;
      listenForRelease();
      QTimer::singleShot(0, widget, [this] { work(); });
    }
  }

 private:
  void work() {
    // An operator cannot reach the window behind a box the start-up shows.
    if (QApplication::activeModalWidget()) {
      QTimer::singleShot(20, window_, [this] { work(); });
      return;
    }
    auto* pass = window_->findChild<QLineEdit*>(QStringLiteral("vPass"));
    auto* conecta = window_->findChild<QPushButton*>(QStringLiteral("bConecta"));
    auto* enviar = window_->findChild<QPushButton*>(QStringLiteral("bEnviar"));
    if (!pass || !conecta || !enviar) return;
    pass->setText(env("TORNAVEL_OPERADOR_CONTRASENA"));
    conecta->click();
    if (!enviar->isEnabled()) return;
    say(QStringLiteral("[conectado]"));
    const QString name = env("TORNAVEL_OPERADOR_PULSA");
    if (name.isEmpty()) {
      sayWhenIdle();
      return;
    }
    if (auto* button = window_->findChild<QPushButton*>(name)) {
      button->click();
      say(QStringLiteral("[pulsado] %1").arg(name));
    }
  }

  void sayWhenIdle() {
    auto* dispatcher = QAbstractEventDispatcher::instance();
    auto said = std::make_shared<QMetaObject::Connection>();
    *said = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, window_, [said] {
      QObject::disconnect(*said);
      say(QStringLiteral("[en espera]"));
    });
  }

  void listenForRelease() {
    if (::pipe(wakeUp) != 0) return;
    auto* notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, window_);
    QObject::connect(notifier, &QSocketNotifier::activated, window_, [this, notifier] {
      char byte;
      [[maybe_unused]] const ssize_t r = ::read(wakeUp[0], &byte, 1);
      notifier->setEnabled(false);
      released_ = true;
      if (held_) answerAndSay(held_);
      // Once the press has shown all it had to show and no box is up.
      auto* closer = new QTimer(window_);
      QObject::connect(closer, &QTimer::timeout, window_, [this, closer] {
        if (QApplication::activeModalWidget()) return;
        closer->stop();
        say(QStringLiteral("[cierra la ventana]"));
        window_->close();
      });
      closer->start(50);
    });
    struct sigaction sa = {};
    sa.sa_handler = onUsr1;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &sa, nullptr);
  }

  QPointer<QWidget> window_;
  QPointer<QMessageBox> held_;
  bool released_ = false;
};

}  // namespace

class AnsweringStylePlugin : public QStylePlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QStyleFactoryInterface" FILE "answeringstyle.json")

 public:
  QStyle* create(const QString& key) override {
    if (key.compare(QLatin1String("respondedor"), Qt::CaseInsensitive) == 0) return new AnsweringStyle;
    if (key.compare(QLatin1String("operador"), Qt::CaseInsensitive) == 0) return new OperatorStyle;
    return nullptr;
  }
};

#include "answeringstyle.moc"
