#pragma once
// The property grid as accessibility tools (screen readers, desktop
// automation) see it: a tree whose children are the shown rows. A row gives
// its name, its value and its description; check rows are check boxes with
// their state; the actions toggle a box, open a row's editor ("Edit") or its
// list, press its button and fold a group, as the mouse and keys do.

#include <QAccessible>
#include <QString>

class PropertyGridCtrl;
class PropertyGridProperty;

// Lets Qt's accessibility find the grid's interface (done by every grid).
void InstallPropertyGridAccessibility();

// The action that opens a row's in-place editor.
QString PropertyGridEditAction();

// A row's interface; the grid registers it and drops it with the row.
QAccessibleInterface* NewPropertyGridRowAccessible(PropertyGridCtrl* grid, PropertyGridProperty* row);
