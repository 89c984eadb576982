#pragma once
// Looks for a toolbar button's picture among the pixels the toolbar drew.

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QToolBar>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace toolbarpixels {

// The toolbar drawn into an image of the given scale.
inline QImage Render(QWidget* w, qreal dpr) {
  QImage img(w->size() * dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(Qt::magenta);
  w->render(&img);
  return img;
}

struct IconMatch {
  int ink = 0;         // pixels of the picture at that scale with ink (alpha >= 128)
  double found = 0.0;  // the share of them drawn on the button as the picture shows them
};

// Where the button of the action drew its picture: the best placement of the
// action's icon, made at the image's scale, inside the button (a few pixels
// of slack for the style's centring). Each picture pixel is laid over the
// toolbar's background of its row, taken beside the picture.
inline IconMatch FindIcon(QToolBar* bar, QAction* action, const QImage& drawn) {
  IconMatch best;
  QWidget* button = bar->widgetForAction(action);
  if (!button || action->icon().isNull()) return best;
  const qreal dpr = drawn.devicePixelRatio();
  const QIcon::Mode mode = action->isEnabled() ? QIcon::Normal : QIcon::Disabled;
  const QImage icon = action->icon().pixmap(bar->iconSize(), dpr, mode).toImage().convertToFormat(QImage::Format_ARGB32);
  const QRect r = button->geometry();
  const QPoint centre(int(r.center().x() * dpr), int(r.center().y() * dpr));
  const int bgX = int((r.left() + 2) * dpr);
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx) {
      const QPoint at = centre - QPoint(icon.width() / 2, icon.height() / 2) + QPoint(dx, dy);
      int ink = 0, same = 0;
      for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
          const QRgb p = icon.pixel(x, y);
          const int a = qAlpha(p);
          if (a < 128) continue;
          ++ink;
          const QPoint d = at + QPoint(x, y);
          if (!drawn.rect().contains(d) || !drawn.rect().contains(QPoint(bgX, d.y()))) continue;
          const QRgb bg = drawn.pixel(bgX, d.y());
          const QRgb q = drawn.pixel(d);
          auto near = [a](int fg, int back, int got) { return std::abs((fg * a + back * (255 - a)) / 255 - got) <= 12; };
          if (near(qRed(p), qRed(bg), qRed(q)) && near(qGreen(p), qGreen(bg), qGreen(q)) &&
              near(qBlue(p), qBlue(bg), qBlue(q)))
            ++same;
        }
      const double found = ink ? double(same) / ink : 0.0;
      if (found > best.found) best = {ink, found};
    }
  return best;
}

}  // namespace toolbarpixels
