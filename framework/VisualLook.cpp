/*
 * Maps look command ids to a VisualLook and installs it as the Fusion style with a palette from a
 * fixed colour table. g_current holds the look applied last and feeds CurrentVisualLook and
 * PaneBackground. g_lastStyle holds the last Office 2007 style applied; VisualLookOf uses it for
 * any id outside 210 to 218. In ColoursOf the manager picks the colours unless it is Office2007,
 * in which case the style picks them, with Silver as the fallback.
 */
#include "framework/VisualLook.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "framework/CommandIcons.h"

namespace {

VisualLook g_current;
Office2007Style g_lastStyle = Office2007Style::Silver;

struct Colours {
  QColor window, base, button, highlight, text;
};

Colours ColoursOf(const VisualLook& look) {
  switch (look.manager) {
    case VisualManager::Basic: return {QColor(240, 240, 240), Qt::white, QColor(240, 240, 240), QColor(0, 120, 215), Qt::black};
    case VisualManager::OfficeXP: return {QColor(246, 244, 236), Qt::white, QColor(236, 233, 216), QColor(49, 106, 197), Qt::black};
    case VisualManager::Windows: return {QColor(236, 233, 216), Qt::white, QColor(236, 233, 216), QColor(49, 106, 197), Qt::black};
    case VisualManager::Office2003: return {QColor(196, 218, 250), Qt::white, QColor(221, 236, 254), QColor(251, 230, 148), Qt::black};
    case VisualManager::VS2005: return {QColor(238, 238, 229), Qt::white, QColor(238, 238, 229), QColor(49, 106, 197), Qt::black};
    case VisualManager::Office2007: break;
  }
  switch (look.style) {
    case Office2007Style::Blue: return {QColor(191, 219, 255), Qt::white, QColor(213, 228, 242), QColor(255, 213, 140), Qt::black};
    case Office2007Style::Black: return {QColor(83, 83, 83), QColor(60, 60, 60), QColor(101, 101, 101), QColor(255, 213, 140), Qt::white};
    case Office2007Style::Aqua: return {QColor(196, 211, 230), Qt::white, QColor(209, 222, 238), QColor(255, 213, 140), Qt::black};
    case Office2007Style::Silver: break;
  }
  return {QColor(208, 212, 221), Qt::white, QColor(225, 228, 235), QColor(255, 213, 140), Qt::black};
}

}  // namespace

VisualLook VisualLookOf(int lookId) {
  VisualLook look;
  // Smart docking is off only for ids 210, 211 and 212.
  look.smartDocking = lookId < 210 || lookId > 212;
  switch (lookId) {
    case 210: look.manager = VisualManager::Basic; break;
    case 211: look.manager = VisualManager::OfficeXP; break;
    case 212: look.manager = VisualManager::Windows; break;
    case 213: look.manager = VisualManager::Office2003; break;
    case 214: look.manager = VisualManager::VS2005; break;
    case 215: look.style = Office2007Style::Blue; break;
    case 216: look.style = Office2007Style::Black; break;
    case 217: look.style = Office2007Style::Silver; break;
    case 218: look.style = Office2007Style::Aqua; break;
    // The manager stays Office2007 and reuses the last style. For example, after id 216 (Black) is
    // applied, id 999 gives Office 2007 Black.
    default: look.style = g_lastStyle; break;
  }
  return look;
}

void ApplyVisualLook(const VisualLook& look) {
  g_current = look;
  // Only an applied Office 2007 look updates the remembered style. Applying Basic keeps the
  // earlier Office 2007 style for later unknown ids.
  if (look.manager == VisualManager::Office2007) g_lastStyle = look.style;
  // Without an application the look is only remembered; no style or palette is set.
  if (!qApp) return;
  // The style is replaced only when it is not Fusion already, so applying a look again keeps the
  // same style object.
  if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
  const Colours c = ColoursOf(look);
  QPalette p;
  p.setColor(QPalette::Window, c.window);
  p.setColor(QPalette::Base, c.base);
  // AlternateBase takes the button colour, not a colour of its own.
  p.setColor(QPalette::AlternateBase, c.button);
  p.setColor(QPalette::Button, c.button);
  p.setColor(QPalette::Highlight, c.highlight);
  p.setColor(QPalette::HighlightedText, Qt::black);
  for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::ButtonText}) p.setColor(r, c.text);
  // Text is chosen against Base. The Black style's base (60,60,60) has lightness 60, so text is
  // white; every other base is white, so text is black.
  p.setColor(QPalette::Text, c.base.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black));
  QApplication::setPalette(p);
  // Dark icons follow dark buttons. The Black style's button (101,101,101) has lightness 101,
  // below 128, so it passes true; all other button colours are lighter.
  UseIconTheme(c.button.lightness() < 128);
}

const VisualLook& CurrentVisualLook() { return g_current; }

QColor PaneBackground() { return ColoursOf(g_current).window; }
