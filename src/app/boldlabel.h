#pragma once
// A label in bold that stays bold on screens of any pixel density. The
// window's Tahoma has no bold face of its own here: the font engine thickens
// the regular one, by a margin that reads as bold at 96 dpi but fades as the
// pixels get smaller.

#include <QLabel>

namespace tornavel::app {

class BoldLabel : public QLabel {
 public:
  explicit BoldLabel(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tornavel::app
