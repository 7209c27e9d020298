#include "app/boldlabel.h"

#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <cmath>

namespace tornavel::app {

BoldLabel::BoldLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  QFont f = font();
  f.setBold(true);
  setFont(f);
}

void BoldLabel::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // The surface painted on, not the widget: a scaled screen or a rendering
  // into an image of another density.
  const qreal dpr = p.paintEngine() && p.paintEngine()->paintDevice()
                        ? p.paintEngine()->paintDevice()->devicePixelRatioF()
                        : devicePixelRatioF();
  // At 96 dpi the thickened strokes gain a whole pixel; at n device pixels
  // per pixel, strike the text again n - 1 device pixels further right.
  const int extra = std::max(0, static_cast<int>(std::lround(dpr)) - 1);
  const int flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()));
  for (int i = 0; i <= extra; ++i) {
    p.save();
    p.translate(i / dpr, 0);
    style()->drawItemText(&p, contentsRect(), flags, palette(), isEnabled(), text(), foregroundRole());
    p.restore();
  }
}

}  // namespace tornavel::app
