#pragma once
// Walks the accessibility tree as a screen reader or an automation client
// does, through Qt's accessibility interfaces.

#include <QAccessible>
#include <QObject>
#include <QString>
#include <functional>

namespace accessibletree {

// The first interface below root (root included, depth first) that matches.
inline QAccessibleInterface* Find(QAccessibleInterface* root,
                                  const std::function<bool(QAccessibleInterface*)>& match, int depth = 0) {
  if (!root || depth > 40) return nullptr;
  if (match(root)) return root;
  for (int i = 0; i < root->childCount(); ++i)
    if (QAccessibleInterface* found = Find(root->child(i), match, depth + 1)) return found;
  return nullptr;
}

// The first interface below the object with that role and name.
inline QAccessibleInterface* FindNamed(QObject* root, QAccessible::Role role, const QString& name) {
  return Find(QAccessible::queryAccessibleInterface(root), [&](QAccessibleInterface* i) {
    return i->role() == role && i->text(QAccessible::Name) == name;
  });
}

// Runs an action of an interface; false when it does not offer it.
inline bool DoAction(QAccessibleInterface* iface, const QString& action) {
  QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
  if (!actions || !actions->actionNames().contains(action)) return false;
  actions->doAction(action);
  return true;
}

}  // namespace accessibletree
