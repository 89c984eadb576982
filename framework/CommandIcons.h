#pragma once
// Toolbar pictures: the program's icon theme and the picture of a command
// from the table in resources/CommandImages.

#include <QColor>
#include <QIcon>
#include <QString>
#include <QSize>

class QAction;

// Names the program's icon theme (the platform and many desktops name none):
// Breeze, or Breeze Dark when the look is dark.
void UseIconTheme(bool dark);
// The picture of a command for a toolbar button; null when it has none. The
// theme is named first when nobody has named it.
QIcon CommandIcon(int id);
// The picture of a command, or when the theme has none a 16-pixel picture of
// a few letters in a colour (framed when asked).
QIcon CommandIconOrLetters(int id, const QString& letters, const QColor& colour, int pixelSize, bool framed);
// Gives a toolbar button its command's picture and its text as tool tip; a
// command without a picture keeps its text on the button.
void SetCommandImage(QAction* action, int id);

// The size the pictures are drawn at on toolbars (the theme's 16-pixel art,
// drawn from its vector sources at every scale).
inline constexpr QSize kToolBarIconSize(16, 16);
