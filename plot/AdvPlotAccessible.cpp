/*
 * Gives each AdvPlot a chart-role accessible interface, registered through
 * InstallAccessibleFactory. Its name is the widget's accessible name when one is set, and
 * otherwise the plot's shown title. Its description is the shown read-outs joined with newlines,
 * and every other text comes from QAccessibleWidget.
 */
#include "plot/AdvPlotAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "framework/AccessibleFactory.h"
#include "plot/AdvPlot.h"

namespace {

class PlotAccessible : public QAccessibleWidget {
 public:
  explicit PlotAccessible(AdvPlot* plot) : QAccessibleWidget(plot, QAccessible::Chart) {}

  QString text(QAccessible::Text t) const override {
    // widget() is the AdvPlot given to the constructor, so the static cast holds.
    auto* plot = static_cast<AdvPlot*>(widget());
    switch (t) {
      case QAccessible::Name:
        if (!plot->accessibleName().isEmpty()) return plot->accessibleName();
        return QString::fromStdString(plot->ShownTitle());
      case QAccessible::Description: {
        QStringList lines;
        for (const std::string& s : plot->ShownReadouts()) lines << QString::fromStdString(s);
        return lines.join(u'\n');
      }
      default:
        return QAccessibleWidget::text(t);
    }
  }
};

}  // namespace

void InstallAdvPlotAccessibility() { InstallAccessibleFactory<AdvPlot, PlotAccessible>(); }
