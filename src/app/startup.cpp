#include "app/startup.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/display.h"
#include "app/mainwindow.h"
#include "app/qtmessagebox.h"
#include "app/waitcursor.h"
#include "app/warmup.h"
#include "session/version.h"
#include "db/database.h"
#include "db/ending.h"
#include "settings/platform.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tornavel::app {

void registerDesignFonts() {
#ifndef _WIN32
  // Windows has Tahoma of its own. Elsewhere Wine's copy stands in for it.
  // Only the regular face: Wine's bold Tahoma renders as regular glyphs here,
  // while the regular face emboldened by the font engine reads as bold.
  const QString file = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
  if (!QFileInfo::exists(file)) return;
  // Asking for the one family spares listing every installed font.
  if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) return;
  QFontDatabase::addApplicationFont(file);
#endif
}

void useDesignFont() {
  registerDesignFonts();
#ifdef _WIN32
  // The combos line their names up in Courier New. Where a Windows has none
  // (Wine has none of its own), Qt would fall back to any font, proportional
  // ones included; these keep the column.
  QFont::insertSubstitutions(QStringLiteral("Courier New"),
                             {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
                              QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas")});
#endif
  QFont font(QStringLiteral("Tahoma"), 8);
  font.setStyleHint(QFont::SansSerif);
  QApplication::setFont(font);
}

namespace {

#ifdef _WIN32
// The end of the Windows session reaches a window program as WM_ENDSESSION,
// and the process may be ended as soon as the message has been handled: what
// is open is rolled back and the connection detached before it returns. Qt
// itself then ends the event loop.
class SessionEnd : public QAbstractNativeEventFilter {
 public:
  explicit SessionEnd(db::Database& db) : db_(db) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_ENDSESSION || !msg->wParam || db::ending::requested()) return false;
    db::ending::request();
    try {
      db_.Close();
    } catch (const std::exception&) {
      // A detach that fails on the way out: the server rolls back what the
      // closed connection leaves.
    }
    return false;
  }

 private:
  db::Database& db_;
};
#endif

// Qt is left to open the display itself, with no connection of the program's
// own beforehand: what it says meanwhile is held back, and when it gives up,
// with a fatal message that would abort the process, the program says in its
// own words which displays it could not open and ends with status 0.
struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};
std::vector<HeldMessage>* heldMessages = nullptr;

void holdWhileOpeningTheDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const auto problem = displayProblem();
    std::fprintf(stderr, "%s\n", problem ? problem->c_str() : qPrintable(text));
    std::fflush(stderr);
    std::_Exit(0);
  }
  heldMessages->push_back({type, context.category ? context.category : "", text});
}

void nameTheApplication() {
  QApplication::setApplicationName(QStringLiteral("Tornavel"));
  // No display name: desktops would append it to the window's caption.
  QApplication::setApplicationDisplayName(QString());
  QApplication::setApplicationVersion(QStringLiteral(TORNAVEL_PRODUCT_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("tornavel"));
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
}

int run(int argc, char** argv) {
  // The warm-up's thread and the toolkit's own start holding the signals
  // that end the program: only the main thread runs a handler.
  db::ending::SignalsHeld signalsHeld;
  StartUpWarmUp warmUp;
  std::vector<HeldMessage> held;
  heldMessages = &held;
  const QtMessageHandler previous = qInstallMessageHandler(holdWhileOpeningTheDisplay);
  QApplication app(argc, argv);
  signalsHeld.release();
  qInstallMessageHandler(previous);
  heldMessages = nullptr;
  for (const HeldMessage& m : held)
    qt_message_output(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.c_str()), m.text);
  nameTheApplication();

  // The standard buttons read "Aceptar" where Qt's Spanish texts are installed.
  QTranslator qtSpanish;
  if (qtSpanish.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtSpanish);

  warmUp.waitForFonts();
  useDesignFont();

  installWaitCursor();

  // A request to end (SIGTERM, SIGINT, SIGHUP) ends the event loop and any
  // box's loop within it, as closing the window would; the window then rolls
  // back what is open and detaches as it is released.
  // A server that stopped answering keeps the window from ever ending by
  // itself: it is ended with the status it always ends with.
  const db::ending::LastWords endsWithZero = [] { return std::optional<int>(0); };
  db::ending::install(
      [] {
        const auto quit = [] { QCoreApplication::exit(0); };
        QMetaObject::invokeMethod(qApp, quit, Qt::QueuedConnection);
      },
      endsWithZero);
  QtMessageBox box;
  const auto platform = settings::systemPlatform();
  {
    TfMainInv fMainInv(box, *platform);
#ifdef _WIN32
    SessionEnd sessionEnd(fMainInv.LocalDB);
    app.installNativeEventFilter(&sessionEnd);
#endif
    fMainInv.Run();
    // A request that came while the show step's boxes were up has ended
    // only their loops.
    if (!db::ending::requested()) QApplication::exec();
  }
  db::ending::install({}, endsWithZero);  // the application object is about to go
  removeWaitCursor();
  return db::ending::finished(0);
}

}  // namespace

int runTornavel(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Tornavel: %s\n", e.what());
  } catch (...) {
  }
  return 0;
}

}  // namespace tornavel::app
