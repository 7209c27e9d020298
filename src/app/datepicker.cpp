#include "app/datepicker.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace tornavel::app {

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent) { setCalendarPopup(true); }

// The calendar is made when it first drops down, not with the window: making
// the two calendars took longer than the rest of the window together. It
// drops down in a window of its own, the parent of the calendar widget.
void DatePicker::watchCalendar() {
  if (watching_) return;
  watching_ = true;
  calendarWidget()->window()->installEventFilter(this);
}

void DatePicker::mousePressEvent(QMouseEvent* event) {
  watchCalendar();  // a press on the arrow drops the calendar down
  QDateEdit::mousePressEvent(event);
}

bool DatePicker::focusNextPrevChild(bool next) {
  // Tab leaves the picker instead of walking its parts.
  return QWidget::focusNextPrevChild(next);
}

void DatePicker::selectSection(int index) {
  if (index < 0 || index >= sectionCount()) return;
  setCurrentSectionIndex(index);
  setSelectedSection(sectionAt(index));
}

void DatePicker::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if ((key == Qt::Key_F4 && mods == Qt::NoModifier) || (key == Qt::Key_Down && mods == Qt::AltModifier)) {
    openCalendar();
    return;
  }
  if ((key == Qt::Key_Left || key == Qt::Key_Right) && mods == Qt::NoModifier) {
    selectSection(currentSectionIndex() + (key == Qt::Key_Left ? -1 : 1));
    return;
  }
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
    focusNextPrevChild(key == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
    return;
  }
  QDateEdit::keyPressEvent(event);
}

void DatePicker::openCalendar() {
  if (isReadOnly() || !isEnabled()) return;
  // The edit drops its calendar down only from a press on its arrow.
  QStyleOptionComboBox opt;
  opt.initFrom(this);
  opt.editable = true;
  opt.subControls = QStyle::SC_All;
  const QPoint arrow = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this).center();
  QMouseEvent press(QEvent::MouseButtonPress, arrow, mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  mousePressEvent(&press);
  QMouseEvent release(QEvent::MouseButtonRelease, arrow, mapToGlobal(arrow), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  mouseReleaseEvent(&release);
}

bool DatePicker::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show) {
    dateAtOpen_ = date();
  } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Moving about the calendar has already changed the date: put it back.
    static_cast<QWidget*>(watched)->hide();
    setDate(dateAtOpen_);
    return true;
  }
  return QDateEdit::eventFilter(watched, event);
}

}  // namespace tornavel::app
