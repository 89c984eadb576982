#pragma once
// The property grid: a two-column list of named values ("属性" / "值") with
// groups that expand and collapse, sub-rows, in-place editors (text, number,
// option list, colour), a description area and a header. Rows are
// PropertyGridProperty objects owned by the grid; a row class changes how its
// row draws and reacts by overriding the hooks (OnDrawName, OnClickName,
// OnDblClk, OnKey, OnUpdateValue, HasButton/OnClickButton,
// OnBeforeComboCreate, OnSelectCombo).
//
// When the user changes a value the grid sends PropertyChangedMessage() to its
// owner (wParam = the grid's control id, lParam = the changed row). Values set
// from code (SetValue) never notify. Rows removed while one of the grid's own
// notifications runs are deleted once it has returned, so an owner may rebuild
// the grid from inside a notification.

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/WinMessage.h"

class QKeyEvent;
class QPainter;
class PropertyGridCtrl;

// The registered "AFX_WM_PROPERTYCHANGED" message: wParam = the grid's control
// id, lParam = the changed PropertyGridProperty.
int PropertyChangedMessage();

// The decimal integer at the start of a text: leading white space, an optional
// sign, digits. NoDigits gives 0; Overflow saturates *value to the int64 range.
enum class LeadingIntResult { Ok, NoDigits, Overflow };
LeadingIntResult ParseLeadingInt(const QString& text, int64_t* value);

class PropertyGridProperty {
 public:
  // A group: a heading row that holds sub-rows and has no value.
  explicit PropertyGridProperty(const QString& groupName);
  // A value row. The value's type (int, double or text) is the row's type.
  PropertyGridProperty(const QString& name, const QVariant& value, const QString& description = QString(),
                       uintptr_t data = 0);
  virtual ~PropertyGridProperty();
  PropertyGridProperty(const PropertyGridProperty&) = delete;
  PropertyGridProperty& operator=(const PropertyGridProperty&) = delete;

  // Sub-rows (owned). False when the row is null or already has a place.
  bool AddSubItem(PropertyGridProperty* child);
  // Removes a sub-row; deletes it (deferred while the grid notifies) when del.
  bool RemoveSubItem(PropertyGridProperty*& child, bool del = true);
  int GetSubItemsCount() const { return static_cast<int>(m_children.size()); }
  PropertyGridProperty* GetSubItem(int index) const;
  PropertyGridProperty* GetParent() const { return m_parent; }
  bool IsGroup() const { return m_group; }
  int GetHierarchyLevel() const;

  QString GetName() const { return m_name; }
  void SetName(const QString& name);
  QString GetDescription() const { return m_description; }
  void SetDescription(const QString& text);
  uintptr_t GetData() const { return m_data; }
  void SetData(uintptr_t data) { m_data = data; }

  QVariant GetValue() const { return m_value; }
  // Sets the value from code: redraws, never notifies.
  virtual void SetValue(const QVariant& value);
  QVariant GetOriginalValue() const { return m_original; }
  void SetOriginalValue(const QVariant& value);
  void ResetOriginalValue();
  bool IsModified() const;

  void Enable(bool enable = true);
  bool IsEnabled() const { return m_enabled; }
  void Show(bool show = true, bool adjustLayout = true);
  bool IsVisible() const { return m_visible; }
  void Expand(bool expand = true);
  bool IsExpanded() const { return m_expanded; }
  // Whether the value can be typed. A row with options and no typing is a
  // drop-down list.
  void AllowEdit(bool allow = true) { m_allowEdit = allow; }
  bool IsAllowEdit() const { return m_allowEdit; }

  bool AddOption(const QString& option, bool insertUnique = true);
  void RemoveAllOptions() { m_options.clear(); }
  int GetOptionCount() const { return static_cast<int>(m_options.size()); }
  QString GetOption(int index) const;
  QStringList GetOptions() const { return m_options; }

  // Up/Down keys and the wheel step the value inside [min, max] while editing.
  void EnableSpinControl(bool enable, int min, int max);
  bool HasSpin() const { return m_spin; }

  // The value as the row shows it, and the parse of typed text (false refuses).
  virtual QString FormatProperty() const;
  virtual bool TextToVar(const QString& text);

  // Where the row was laid out last, in the grid's viewport coordinates;
  // empty while the row is not shown.
  QRect GetRect() const { return m_rect; }
  QRect GetNameRect() const;
  QRect GetValueRect() const;
  QRect GetButtonRect() const;
  QRect GetExpandBoxRect() const;

  PropertyGridCtrl* GetGrid() const { return m_grid; }
  bool IsSelected() const;
  void Redraw();

  // The text of the in-place editor while an edit is ending.
  QString GetEditText() const;

  // ---- hooks ----
  virtual void OnDrawName(QPainter& painter, const QRect& rect);
  virtual void OnDrawValue(QPainter& painter, const QRect& rect);
  virtual void OnDrawButton(QPainter& painter, const QRect& rect);
  // A left click in the name cell; true when the row handled it.
  virtual bool OnClickName(const QPoint& point);
  // A double-click anywhere on the row; true when handled.
  virtual bool OnDblClk(const QPoint& point);
  // A key while the row is selected and not being edited; true when handled.
  virtual bool OnKey(QKeyEvent* event);
  // The in-place edit ends with the editor's text: false refuses it (the
  // editor stays open, the old value stays). The default applies the text and
  // notifies the owner when the value changed.
  virtual bool OnUpdateValue();
  virtual bool HasButton() const;
  virtual void OnClickButton(const QPoint& point);
  // Whether a click in the value cell opens an editor.
  virtual bool HasValueEditor() const;
  // Just before the drop-down list is built from the options.
  virtual void OnBeforeComboCreate() {}
  // After a chosen option has been applied.
  virtual void OnSelectCombo() {}

  bool IsList() const { return !m_options.isEmpty(); }

  // A row with a check box (accessibility tools see it as a check box).
  virtual bool HasCheckBox() const { return false; }
  virtual bool GetCheck() const { return false; }
  // Changes the check state as a click in the box does, notice included;
  // false when the row has no box or is disabled.
  virtual bool ToggleCheck() { return false; }

 protected:
  void SetValueSilently(const QVariant& value) { m_value = value; }

 private:
  friend class PropertyGridCtrl;
  void AttachGrid(PropertyGridCtrl* grid);
  bool DetachSubItem(PropertyGridProperty*& child, bool del, bool adjustLayout);

  QString m_name;
  QString m_description;
  QVariant m_value;
  QVariant m_original;
  uintptr_t m_data = 0;
  bool m_group = false;
  bool m_enabled = true;
  bool m_visible = true;
  bool m_expanded = true;
  bool m_allowEdit = true;
  bool m_spin = false;
  int m_spinMin = 0;
  int m_spinMax = 0;
  QStringList m_options;
  PropertyGridProperty* m_parent = nullptr;
  std::vector<std::unique_ptr<PropertyGridProperty>> m_children;
  PropertyGridCtrl* m_grid = nullptr;
  QRect m_rect;
};

// A colour row: a swatch, and a button whose menu offers the automatic colour
// ("默认"), a few standard colours and the colour dialog ("其它...").
class PropertyGridColorProperty : public PropertyGridProperty {
 public:
  PropertyGridColorProperty(const QString& name, const QColor& color, const QString& description = QString(),
                            uintptr_t data = 0);
  QColor GetColor() const;
  void SetColor(const QColor& color);
  void EnableOtherButton(const QString& text) { m_otherText = text; }
  void EnableAutomaticButton(const QString& text, const QColor& automatic);

  QString FormatProperty() const override;
  bool TextToVar(const QString& text) override;
  void OnDrawValue(QPainter& painter, const QRect& rect) override;
  bool HasButton() const override { return true; }
  bool HasValueEditor() const override { return false; }
  void OnClickButton(const QPoint& point) override;

  // Applies a colour as the user's choice: notifies the owner when it changed.
  void ChooseColor(const QColor& color);
  QMenu* Menu() const { return m_menu; }

 private:
  QString m_otherText;
  QString m_autoText;
  QColor m_auto;
  QPointer<QMenu> m_menu;
};

class PropertyGridCtrl : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit PropertyGridCtrl(QWidget* parent = nullptr);
  ~PropertyGridCtrl() override;

  // The window that receives the grid's notices (the parent when none is set).
  void SetOwner(QObject* owner) { m_owner = owner; }
  QObject* GetOwner() const;
  void SetDlgCtrlID(int id) { m_ctrlId = id; }
  int GetDlgCtrlID() const { return m_ctrlId; }

  // Top-level rows (owned). Returns the row's index, -1 on failure.
  int AddProperty(PropertyGridProperty* prop, bool redraw = true, bool adjustLayout = true);
  bool DeleteProperty(PropertyGridProperty*& prop, bool redraw = true, bool adjustLayout = true);
  void RemoveAll();
  int GetPropertyCount() const { return static_cast<int>(m_rows.size()); }
  PropertyGridProperty* GetProperty(int index) const;
  PropertyGridProperty* FindItemByData(uintptr_t data, bool searchSubItems = true) const;
  // Whether the row (or a sub-row) belongs to this grid now; safe to ask
  // about a pointer whose row may have been deleted.
  bool Contains(const PropertyGridProperty* prop) const;
  // Every row shown at present, top to bottom.
  std::vector<PropertyGridProperty*> VisibleRows() const { return m_visibleRows; }

  enum class Area { None, ExpandBox, Name, Value, Button };
  PropertyGridProperty* HitTest(const QPoint& viewportPoint, Area* area = nullptr) const;

  void SetCurSel(PropertyGridProperty* prop);
  PropertyGridProperty* GetCurSel() const { return m_sel; }

  void EnableHeaderCtrl(bool enable = true, const QString& left = QStringLiteral("属性"),
                        const QString& right = QStringLiteral("值"));
  bool IsHeaderCtrl() const { return m_header; }
  QStringList HeaderTexts() const { return {m_headerLeft, m_headerRight}; }
  void EnableDescriptionArea(bool enable = true);
  bool IsDescriptionArea() const { return m_description; }
  void SetVSDotNetLook(bool set = true);
  void MarkModifiedProperties(bool mark = true);
  bool IsMarkModifiedProperties() const { return m_markModified; }
  void SetLeftColumnWidth(int width);
  int GetLeftColumnWidth() const;
  // Header and description area, in the grid's own coordinates.
  QRect HeaderRect() const;
  QRect DescriptionRect() const;
  int RowHeight() const { return m_rowHeight; }

  void AdjustLayout();
  void ExpandAll(bool expand = true);

  // Opens the row's in-place editor (a drop-down list opens at once).
  bool EditItem(PropertyGridProperty* prop);
  // What a user does to a row, for tools that act for the user
  // (accessibility): selects the row, then toggles its box, opens its editor
  // or its list, presses its button or folds a group, through the same paths
  // as the mouse and keys. False when the row cannot do it.
  enum class RowAction { Select, Toggle, Edit, OpenList, PressButton, Fold };
  bool ActOnRow(PropertyGridProperty* prop, RowAction action);
  // Ends the edit: apply (through the row's OnUpdateValue) or cancel. False
  // when the row refused the text; the editor then stays open.
  bool EndEditItem(bool apply = true);
  bool IsEditing() const { return m_editRow != nullptr; }
  // One of the grid's own input handlers or notices is running.
  bool IsInNotice() const { return m_noticeDepth > 0; }
  PropertyGridProperty* EditingRow() const { return m_editRow; }
  QLineEdit* InPlaceEdit() const { return m_edit; }
  QComboBox* InPlaceCombo() const { return m_combo; }
  // The in-place editor's text (empty when nothing is edited).
  QString EditText() const;

  // Tells the owner that a row changed (the rows call this for user changes).
  virtual void OnPropertyChanged(PropertyGridProperty* prop);
  // Applies an option chosen in a row's drop-down list.
  void ApplyChosenOption(PropertyGridProperty* prop, const QString& text);

  // The accessibility interface of a shown row (made on first use, dropped
  // when the row leaves the grid); null when the row is not the grid's.
  QAccessibleInterface* AccessibleRow(PropertyGridProperty* prop);

  // Called by rows.
  void InvalidateRow(PropertyGridProperty* prop);
  void ForgetRow(PropertyGridProperty* prop);
  void Retire(std::unique_ptr<PropertyGridProperty> prop);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  class Header;
  class Description;
  friend class Header;
  friend class Description;
  // Counts the grid's running notifications; rows removed meanwhile are
  // deleted when the outermost one returns.
  class NoticeScope;

  void PaintHeader(QPainter& painter, const QRect& rect);
  void PaintDescription(QPainter& painter, const QRect& rect);
  void PaintRow(QPainter& painter, PropertyGridProperty* prop);
  void Relayout();
  void CollectVisible(PropertyGridProperty* prop, int level);
  void PlaceEditor();
  void CloseEditor();
  bool MoveSelection(int delta);
  bool EditNeighbour(bool next);
  void StepSpin(int delta);
  void ToggleExpand(PropertyGridProperty* prop);
  void FlushRetired();
  void OpenCombo(PropertyGridProperty* prop, bool popup);
  void ComboChosen(int index);
  void DropAccessibleRows(const PropertyGridProperty* subtree);
  void NotifyAccessible(PropertyGridProperty* prop, bool stateChanged);

  std::vector<std::unique_ptr<PropertyGridProperty>> m_rows;
  std::vector<PropertyGridProperty*> m_visibleRows;
  std::vector<std::unique_ptr<PropertyGridProperty>> m_retired;
  int m_noticeDepth = 0;
  PropertyGridProperty* m_sel = nullptr;
  PropertyGridProperty* m_editRow = nullptr;
  QPointer<QLineEdit> m_edit;
  QPointer<QComboBox> m_combo;
  bool m_ending = false;
  bool m_refusedOnFocusOut = false;
  bool m_comboChoosing = false;
  QPointer<QObject> m_owner;
  int m_ctrlId = 0;
  bool m_header = false;
  bool m_description = false;
  bool m_dotNetLook = false;
  bool m_markModified = false;
  QString m_headerLeft = QStringLiteral("属性");
  QString m_headerRight = QStringLiteral("值");
  int m_leftColumn = -1;  // -1: half the width
  bool m_draggingSplitter = false;
  int m_rowHeight = 20;
  Header* m_headerWidget = nullptr;
  Description* m_descWidget = nullptr;
  std::map<const PropertyGridProperty*, QAccessible::Id> m_accessibleRows;
};
