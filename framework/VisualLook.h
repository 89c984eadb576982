#pragma once
// The visual looks of the frames: each look is the Fusion style with its own
// palette, named after the look it stands for. One look is current for the
// whole application; panes paint their background with it.

#include <QColor>

enum class VisualManager {
  Basic,         // the framework's basic look
  OfficeXP,
  Windows,       // 3-D tabs in the system theme
  Office2003,
  VS2005,
  Office2007,
};

enum class Office2007Style { Blue, Black, Silver, Aqua };

struct VisualLook {
  VisualManager manager = VisualManager::Office2007;
  Office2007Style style = Office2007Style::Silver;  // Office2007 only
  bool smartDocking = true;
};

// The look of a look command (210 to 218); any other id is the Office 2007
// look in the style that was set last.
VisualLook VisualLookOf(int lookId);
// Installs the look for the whole application (style, palette).
void ApplyVisualLook(const VisualLook& look);
const VisualLook& CurrentVisualLook();
// The pane background of the current look.
QColor PaneBackground();
