#pragma once
// A date box that the keyboard works as the Windows date picker: Tab leaves
// it at once, Left and Right move between day, month and year, Up and Down
// change the selected part, digits type it; Alt+Down or F4 drops the
// calendar down, Escape closes it unchanged, Enter takes the highlighted day.

#include <QDate>
#include <QDateEdit>

namespace tornavel::app {

class DatePicker : public QDateEdit {
  Q_OBJECT

 public:
  explicit DatePicker(QWidget* parent = nullptr);

  // Drops the calendar down, as a click on the arrow does.
  void openCalendar();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void selectSection(int index);
  void watchCalendar();

  QDate dateAtOpen_;
  bool watching_ = false;
};

}  // namespace tornavel::app
