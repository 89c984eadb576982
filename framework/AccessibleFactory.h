#pragma once
// Tells Qt's accessibility which interface a self-drawn widget class has.

#include <QAccessible>
#include <QObject>
#include <QString>

namespace accessible_detail {
template <class Widget, class Interface>
QAccessibleInterface* Make(const QString& className, QObject* object) {
  if (className != QLatin1String(Widget::staticMetaObject.className())) return nullptr;
  auto* w = qobject_cast<Widget*>(object);
  return w ? new Interface(w) : nullptr;
}
}  // namespace accessible_detail

// From now on every Widget (and every subclass) is seen through an Interface
// made from it; installing twice does nothing.
template <class Widget, class Interface>
void InstallAccessibleFactory() {
  static const bool installed = (QAccessible::installFactory(&accessible_detail::Make<Widget, Interface>), true);
  (void)installed;
}
