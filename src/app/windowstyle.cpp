#include "app/windowstyle.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>

namespace tornavel::app {

namespace {

class WindowStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    switch (hint) {
      case SH_LineEdit_PasswordCharacter:
        return u'*';
      // Styles that drop a combo down as a menu over it (Fusion among them)
      // widen the menu to its longest entry and ignore the visible-items count.
      case SH_ComboBox_Popup:
        return 0;
      default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
  }
};

}  // namespace

// One instance for every window, made with the first and released with the
// application, after the last control that uses it: each control of its own
// would build another copy of the platform's style.
QStyle* windowStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new WindowStyle;
    style->setParent(QCoreApplication::instance());
  }
  return style;
}

}  // namespace tornavel::app
