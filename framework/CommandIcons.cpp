/*
 * Looks up toolbar pictures through Qt's icon theme. CommandIcon finds a command's icon name and,
 * when neither of the program's two themes is named yet, names the light or dark one before asking
 * the theme. The other functions build on it, and one draws letters when the theme has no picture.
 */
#include "framework/CommandIcons.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include "resources/CommandImages.h"

namespace {

QString ThemeName(bool dark) {
  const std::string_view n = dark ? kIconThemeDark : kIconTheme;
  return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

bool IsOurTheme(const QString& name) { return name == ThemeName(false) || name == ThemeName(true); }

}  // namespace

void UseIconTheme(bool dark) {
  // Where the theme packages install; the default search path misses it when
  // XDG_DATA_DIRS names other folders only.
  const QString system = QStringLiteral("/usr/share/icons");
  QStringList paths = QIcon::themeSearchPaths();
  if (!paths.contains(system)) {
    paths.append(system);
    QIcon::setThemeSearchPaths(paths);
  }
  const QString name = ThemeName(dark);
  if (QIcon::themeName() != name) QIcon::setThemeName(name);
}

QIcon CommandIcon(int id) {
  const std::string_view name = CommandIconName(id);
  if (name.empty()) return QIcon();
  if (!IsOurTheme(QIcon::themeName())) {
    // Lightness below 128 on the button colour counts as dark; without a QApplication the light
    // theme is used.
    const bool dark = qApp && QApplication::palette().color(QPalette::Button).lightness() < 128;
    UseIconTheme(dark);
  }
  return QIcon::fromTheme(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

void SetCommandImage(QAction* action, int id) {
  if (!action) return;
  // Only an empty tool tip, or one equal to the icon text, is replaced by the full text, so a tool
  // tip the caller set is kept.
  if (action->toolTip().isEmpty() || action->toolTip() == action->iconText()) action->setToolTip(action->text());
  const QIcon icon = CommandIcon(id);
  if (!icon.isNull()) action->setIcon(icon);
}

QIcon CommandIconOrLetters(int id, const QString& letters, const QColor& colour, int pixelSize, bool framed) {
  const QIcon themed = CommandIcon(id);
  if (!themed.isNull()) return themed;
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  QFont f = p.font();
  f.setPixelSize(pixelSize);
  f.setBold(framed);
  p.setFont(f);
  p.setPen(colour);
  if (framed) p.drawRect(0, 0, 15, 15);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letters);
  p.end();
  return QIcon(pixmap);
}
