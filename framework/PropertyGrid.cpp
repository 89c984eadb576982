/*
 * Implements a two-column property grid on a Qt scroll area: PropertyGridProperty rows form a tree
 * in which each parent owns its children through unique_ptr, PropertyGridCtrl owns the top rows,
 * and every attached row keeps a pointer back to its grid. Relayout flattens the shown, expanded
 * rows into m_visibleRows and gives each a viewport rectangle; painting, hit testing, keyboard
 * movement and tooltips all work from that list, and an empty rectangle marks a row as not shown.
 * One editor at a time, a QLineEdit or QComboBox over the value cell, is opened by EditItem or
 * OpenCombo and closed by EndEditItem or CloseEditor, and the grid filters that editor's key and
 * focus events. Value changes reach the owner through OnPropertyChanged. NoticeScope counts nested
 * handlers, and rows removed while any handler runs wait in m_retired until the outermost one
 * ends.
 */
#include "framework/PropertyGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <climits>
#include <cmath>
#include <limits>

#include "framework/DecimalText.h"
#include "framework/PropertyGridAccessible.h"

int PropertyChangedMessage() {
  // Function-local static: the event type is registered once, on the first call, and every later
  // call returns the same number.
  static const int message = QEvent::registerEventType();
  return message;
}

// Maps a decimal::Reading onto LeadingIntResult. The reading's value is written to *value whatever
// the status, and any status other than Ok or NoDigits reports Overflow.
LeadingIntResult ParseLeadingInt(const QString& text, int64_t* value) {
  const decimal::Reading r = ReadLeadingDecimal(text);
  *value = r.value;
  switch (r.status) {
    case decimal::Status::Ok:
      return LeadingIntResult::Ok;
    case decimal::Status::NoDigits:
      return LeadingIntResult::NoDigits;
    case decimal::Status::OutOfRange:
      break;
  }
  return LeadingIntResult::Overflow;
}

// ---------------------------------------------------------------------------
// PropertyGridProperty

// Whether p lies in the subtree of root (root included).
static bool ContainsRowInSubtree(const PropertyGridProperty* root, const PropertyGridProperty* p) {
  // Walks upward from p through its parents, so root itself is never read through; a null p gives
  // false.
  for (const PropertyGridProperty* q = p; q; q = q->GetParent())
    if (q == root) return true;
  return false;
}

// A group row carries only a name and no value, so IsModified, GetValueRect and HasValueEditor all
// treat it as having none.
PropertyGridProperty::PropertyGridProperty(const QString& groupName) : m_name(groupName), m_group(true) {}

// m_original starts equal to the value, so a new row counts as modified only after SetValue or an
// edit changes it.
PropertyGridProperty::PropertyGridProperty(const QString& name, const QVariant& value, const QString& description,
                                           uintptr_t data)
    : m_name(name), m_description(description), m_value(value), m_original(value), m_data(data) {}

PropertyGridProperty::~PropertyGridProperty() = default;

bool PropertyGridProperty::AddSubItem(PropertyGridProperty* child) {
  // A row that already has a place (a parent, or a grid that owns it) is refused.
  if (!child || child == this || child->m_parent || child->m_grid || ContainsRowInSubtree(child, this)) return false;
  child->m_parent = this;
  m_children.emplace_back(child);
  // The whole new sub-tree takes this row's grid, or none, and an attached grid lays out again so
  // the child gets a rectangle.
  child->AttachGrid(m_grid);
  if (m_grid) m_grid->AdjustLayout();
  return true;
}

bool PropertyGridProperty::RemoveSubItem(PropertyGridProperty*& child, bool del) {
  return DetachSubItem(child, del, true);
}

// Searches direct children only, so a grandchild returns false. With del the row is deleted,
// through Retire when a grid exists so that a running notice can delay it, and the caller's
// pointer is nulled. Without del the row is unlinked from both parent and grid, ownership passes
// to the caller, and the caller's pointer stays valid.
bool PropertyGridProperty::DetachSubItem(PropertyGridProperty*& child, bool del, bool adjustLayout) {
  for (auto it = m_children.begin(); it != m_children.end(); ++it) {
    if (it->get() != child) continue;
    // The grid forgets the row (editor, selection, shown rows) while it is
    // still in the tree, so nothing the grid keeps can point at it once freed.
    if (m_grid) m_grid->ForgetRow(child);
    std::unique_ptr<PropertyGridProperty> owned = std::move(*it);
    m_children.erase(it);
    owned->m_parent = nullptr;
    if (del) {
      if (m_grid)
        m_grid->Retire(std::move(owned));
      // Without a grid, owned is deleted as it leaves this block.
      child = nullptr;
    } else {
      owned->AttachGrid(nullptr);
      // release hands the row to the caller; the pointer in child still names it.
      owned.release();
    }
    if (m_grid && adjustLayout) m_grid->AdjustLayout();
    return true;
  }
  return false;
}

PropertyGridProperty* PropertyGridProperty::GetSubItem(int index) const {
  if (index < 0 || index >= GetSubItemsCount()) return nullptr;
  return m_children[static_cast<size_t>(index)].get();
}

// Counts ancestors: a top-level row is level 0 and its children are level 1. The level sets the
// indent of the expand box and the name.
int PropertyGridProperty::GetHierarchyLevel() const {
  int level = 0;
  for (auto* p = m_parent; p; p = p->m_parent) ++level;
  return level;
}

// Recursive: the whole sub-tree takes the grid, or loses it when grid is null.
void PropertyGridProperty::AttachGrid(PropertyGridCtrl* grid) {
  m_grid = grid;
  for (auto& c : m_children) c->AttachGrid(grid);
}

void PropertyGridProperty::SetName(const QString& name) {
  m_name = name;
  Redraw();
}

void PropertyGridProperty::SetDescription(const QString& text) {
  m_description = text;
  Redraw();
}

void PropertyGridProperty::SetValue(const QVariant& value) {
  // A value set from code keeps the row's own type.
  QVariant v = value;
  // Example: on an Int row, SetValue(QString("42")) stores the int 42. A string that will not
  // convert is stored as it is, since only a successful conversion replaces v. A row with no valid
  // value takes whatever type it is given.
  if (m_value.isValid() && v.metaType() != m_value.metaType()) {
    QVariant converted = value;
    if (converted.convert(m_value.metaType())) v = converted;
  }
  m_value = v;
  Redraw();
}

void PropertyGridProperty::SetOriginalValue(const QVariant& value) {
  m_original = value;
  Redraw();
}

// Undoes edits by copying the saved original back; no change notice is sent.
void PropertyGridProperty::ResetOriginalValue() {
  m_value = m_original;
  Redraw();
}

// Groups never count as modified. For other rows, QVariant equality against the saved original
// decides, and MarkModifiedProperties paints such values bold.
bool PropertyGridProperty::IsModified() const { return !m_group && m_value != m_original; }

void PropertyGridProperty::Enable(bool enable) {
  if (m_enabled == enable) return;
  m_enabled = enable;
  // A disabled row cannot keep its editor: the edit ends without applying the typed text.
  if (!enable && m_grid && m_grid->EditingRow() == this) m_grid->EndEditItem(false);
  Redraw();
}

void PropertyGridProperty::Show(bool show, bool adjustLayout) {
  // Hiding the edited row drops its edit unapplied. The row leaves the shown list only at the next
  // layout, which adjustLayout false leaves to the caller.
  if (m_visible == show) return;
  m_visible = show;
  if (!show && m_grid && m_grid->EditingRow() == this) m_grid->EndEditItem(false);
  if (m_grid && adjustLayout) m_grid->AdjustLayout();
}

void PropertyGridProperty::Expand(bool expand) {
  if (m_expanded == expand) return;
  m_expanded = expand;
  // Expanding or collapsing changes which rows are shown, so the grid lays out again.
  if (m_grid) m_grid->AdjustLayout();
}

bool PropertyGridProperty::AddOption(const QString& option, bool insertUnique) {
  // With insertUnique a duplicate is refused and false returned; otherwise duplicates are kept in
  // order.
  if (insertUnique && m_options.contains(option)) return false;
  m_options.append(option);
  return true;
}

QString PropertyGridProperty::GetOption(int index) const {
  if (index < 0 || index >= m_options.size()) return QString();
  return m_options[index];
}

void PropertyGridProperty::EnableSpinControl(bool enable, int min, int max) {
  // The bounds are put in order, so EnableSpinControl(true, 10, 0) gives the range 0 to 10.
  m_spin = enable;
  m_spinMin = std::min(min, max);
  m_spinMax = std::max(min, max);
}

QString PropertyGridProperty::FormatProperty() const {
  // Integer types print in full. Doubles and floats use up to 12 significant digits, so 1.0/3
  // shows as 0.333333333333. Any other type uses QVariant's string conversion.
  switch (m_value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
      return QString::number(m_value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return QString::number(m_value.toDouble(), 'g', 12);
    default:
      return m_value.toString();
  }
}

bool PropertyGridProperty::TextToVar(const QString& text) {
  switch (m_value.typeId()) {
    // Only a complete Ok reading inside int's range is taken: 2147483648 is refused, and the value
    // stays as it was.
    case QMetaType::Int: {
      int64_t v = 0;
      if (ParseLeadingInt(text, &v) != LeadingIntResult::Ok || v < INT_MIN || v > INT_MAX) return false;
      m_value = QVariant(static_cast<int>(v));
      return true;
    }
    case QMetaType::Double: {
      bool ok = false;
      // Surrounding blanks are ignored. Text that is not a whole number, or that reads as infinity
      // or NaN, is refused and leaves the value unchanged.
      const double v = text.trimmed().toDouble(&ok);
      if (!ok || !std::isfinite(v)) return false;
      m_value = QVariant(v);
      return true;
    }
    // Every other type, including LongLong, UInt and Float, is replaced by the text as a string.
    default:
      m_value = QVariant(text);
      return true;
  }
}

// Rects are laid out in bands one row height g wide: the expand box sits at level*g and the name
// starts one band further. Example with g 20 at level 1: the box spans x 20 to 39 and the name
// starts at x 40. Every rect is empty while the row is not shown.
QRect PropertyGridProperty::GetExpandBoxRect() const {
  // Only a row with children has an expand box.
  if (m_rect.isEmpty() || m_children.empty() || !m_grid) return QRect();
  const int g = m_grid->RowHeight();
  return QRect(GetHierarchyLevel() * g, m_rect.top(), g, m_rect.height());
}

QRect PropertyGridProperty::GetNameRect() const {
  if (m_rect.isEmpty() || !m_grid) return QRect();
  const int g = m_grid->RowHeight();
  const int x = (GetHierarchyLevel() + 1) * g;
  // A group's name runs to the row's right edge; other names stop at the splitter column.
  const int right = m_group ? m_rect.right() + 1 : m_grid->GetLeftColumnWidth();
  return QRect(x, m_rect.top(), std::max(0, right - x), m_rect.height());
}

QRect PropertyGridProperty::GetValueRect() const {
  // The value cell runs from the splitter to the right edge; groups have none.
  if (m_rect.isEmpty() || m_group || !m_grid) return QRect();
  const int left = m_grid->GetLeftColumnWidth();
  return QRect(left, m_rect.top(), std::max(0, m_rect.right() + 1 - left), m_rect.height());
}

QRect PropertyGridProperty::GetButtonRect() const {
  if (m_rect.isEmpty() || m_group || !HasButton()) return QRect();
  const int h = m_rect.height();
  // A square one row high at the right end of the row, inside the value cell.
  return QRect(m_rect.right() + 1 - h, m_rect.top(), h, h);
}

bool PropertyGridProperty::IsSelected() const { return m_grid && m_grid->GetCurSel() == this; }

void PropertyGridProperty::Redraw() {
  if (m_grid) m_grid->InvalidateRow(this);
}

// Reads the grid's open editor; the result is empty when no editor is open.
QString PropertyGridProperty::GetEditText() const { return m_grid ? m_grid->EditText() : QString(); }

// Names and values are elided with an ellipsis when they are wider than their cell less its small
// margins.
void PropertyGridProperty::OnDrawName(QPainter& painter, const QRect& rect) {
  const QRect r = rect.adjusted(3, 0, -2, 0);
  painter.drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(m_name, Qt::ElideRight, std::max(0, r.width())));
}

void PropertyGridProperty::OnDrawValue(QPainter& painter, const QRect& rect) {
  const QRect r = rect.adjusted(4, 0, -2, 0);
  painter.drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(FormatProperty(), Qt::ElideRight, std::max(0, r.width())));
}

// Uses the viewport's style and palette when the row is attached, and the application style
// otherwise. List rows get a down arrow in the middle half of the button; other rows get three
// dots.
void PropertyGridProperty::OnDrawButton(QPainter& painter, const QRect& rect) {
  QWidget* w = m_grid ? m_grid->viewport() : nullptr;
  QStyle* style = w ? w->style() : QApplication::style();
  QStyleOptionButton opt;
  opt.rect = rect.adjusted(1, 1, -1, -1);
  opt.state = QStyle::State_Raised | (m_enabled ? QStyle::State_Enabled : QStyle::State_None);
  if (w) opt.palette = w->palette();
  style->drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &painter, w);
  if (IsList()) {
    QStyleOption arrow;
    arrow.rect = rect.adjusted(rect.width() / 4, rect.height() / 4, -rect.width() / 4, -rect.height() / 4);
    arrow.state = opt.state;
    arrow.palette = opt.palette;
    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, w);
  } else {
    painter.drawText(rect, Qt::AlignCenter, QStringLiteral("..."));
  }
}

// Hooks for subclasses. The base versions consume nothing, so the grid's own handling runs.
bool PropertyGridProperty::OnClickName(const QPoint&) { return false; }
bool PropertyGridProperty::OnDblClk(const QPoint&) { return false; }
bool PropertyGridProperty::OnKey(QKeyEvent*) { return false; }

// EndEditItem calls this when a typed edit is applied. Unchanged text returns true without
// parsing, so a formatted value such as 0.333333333333 is not read back and rounded. A refused
// parse returns false and the editor stays open. The owner is told only when the value really
// differs.
bool PropertyGridProperty::OnUpdateValue() {
  const QString text = GetEditText();
  if (text == FormatProperty()) return true;
  const QVariant old = m_value;
  if (!TextToVar(text)) return false;
  Redraw();
  if (m_value != old && m_grid) m_grid->OnPropertyChanged(this);
  return true;
}

// In the base class only list rows have a button, and pressing it opens their drop-down.
bool PropertyGridProperty::HasButton() const { return !m_group && IsList(); }

void PropertyGridProperty::OnClickButton(const QPoint&) {
  if (m_grid && IsList()) m_grid->EditItem(this);
}

bool PropertyGridProperty::HasValueEditor() const {
  // A spin row that cannot be typed into still steps with its spin buttons.
  return !m_group && (IsList() || m_allowEdit || m_spin);
}

// ---------------------------------------------------------------------------
// PropertyGridColorProperty

PropertyGridColorProperty::PropertyGridColorProperty(const QString& name, const QColor& color,
                                                     const QString& description, uintptr_t data)
    : PropertyGridProperty(name, QVariant(color), description, data) {
  // Typing is turned off, so the color is chosen only through the button's menu or dialog.
  AllowEdit(false);
}

QColor PropertyGridColorProperty::GetColor() const { return GetValue().value<QColor>(); }

void PropertyGridColorProperty::SetColor(const QColor& color) { SetValue(QVariant(color)); }

void PropertyGridColorProperty::EnableAutomaticButton(const QString& text, const QColor& automatic) {
  m_autoText = text;
  m_auto = automatic;
}

QString PropertyGridColorProperty::FormatProperty() const {
  const QColor c = GetColor();
  // When an automatic entry is set, its label replaces the RGB text whenever the color equals the
  // automatic color. Otherwise the text has the form "r, g, b", for example 255, 0, 0.
  if (!m_autoText.isEmpty() && c == m_auto) return m_autoText;
  return QStringLiteral("%1, %2, %3").arg(c.red()).arg(c.green()).arg(c.blue());
}

bool PropertyGridColorProperty::TextToVar(const QString& text) {
  // Accepts anything QColor::fromString can parse; an invalid color is refused.
  const QColor c = QColor::fromString(text.trimmed());
  if (!c.isValid()) return false;
  SetValueSilently(QVariant(c));
  return true;
}

void PropertyGridColorProperty::OnDrawValue(QPainter& painter, const QRect& rect) {
  // The swatch is one and a half times as wide as it is high, inset 3 pixels top and bottom. A row
  // 22 pixels high gives a 24 by 16 swatch at x+4, and the text is drawn to its right.
  const int h = rect.height() - 6;
  const QRect swatch(rect.left() + 4, rect.top() + 3, h * 3 / 2, h);
  painter.fillRect(swatch, GetColor());
  painter.drawRect(swatch.adjusted(0, 0, -1, -1));
  PropertyGridProperty::OnDrawValue(painter, rect.adjusted(swatch.width() + 6, 0, 0, 0));
}

void PropertyGridColorProperty::ChooseColor(const QColor& color) {
  // Invalid colors and disabled rows are ignored. The owner is told only when the color actually
  // changes.
  if (!color.isValid() || !IsEnabled()) return;
  const QColor old = GetColor();
  SetValueSilently(QVariant(color));
  Redraw();
  if (old != color && GetGrid()) GetGrid()->OnPropertyChanged(this);
}

void PropertyGridColorProperty::OnClickButton(const QPoint&) {
  PropertyGridCtrl* grid = GetGrid();
  if (!grid || !IsEnabled()) return;
  // A menu still open from an earlier click is deleted later. Each new menu deletes itself when it
  // closes.
  if (m_menu) m_menu->deleteLater();
  m_menu = new QMenu(grid);
  m_menu->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<PropertyGridCtrl> guard(grid);
  // The row is captured as a number rather than a pointer. It is turned back only after Contains
  // has found it in the grid, and Contains searches without reading through the pointer.
  const uintptr_t self = reinterpret_cast<uintptr_t>(this);
  // The row may be gone by the time the user picks; look it up again.
  auto choose = [guard, self](const QColor& c) {
    // guard is null once the grid has been destroyed, and then the choice is dropped.
    if (!guard) return;
    auto* row = reinterpret_cast<PropertyGridColorProperty*>(self);
    if (guard->Contains(row)) row->ChooseColor(c);
  };
  if (!m_autoText.isEmpty()) {
    QPixmap px(16, 16);
    px.fill(m_auto);
    m_menu->addAction(QIcon(px), m_autoText, [choose, c = m_auto] { choose(c); });
    m_menu->addSeparator();
  }
  // Sixteen fixed colors, each shown with a 16 by 16 icon and its #rrggbb name.
  static const Qt::GlobalColor standard[] = {Qt::black, Qt::white,     Qt::red,      Qt::green,      Qt::blue,
                                             Qt::cyan,  Qt::magenta,   Qt::yellow,   Qt::darkRed,    Qt::darkGreen,
                                             Qt::darkBlue, Qt::darkCyan, Qt::darkMagenta, Qt::darkYellow, Qt::gray,
                                             Qt::darkGray};
  for (Qt::GlobalColor g : standard) {
    const QColor c(g);
    QPixmap px(16, 16);
    px.fill(c);
    m_menu->addAction(QIcon(px), c.name(), [choose, c] { choose(c); });
  }
  if (!m_otherText.isEmpty()) {
    m_menu->addSeparator();
    // The dialog starts from the color the row had when the menu opened. It is non-modal, deletes
    // itself on close, and routes its choice through the same guarded lookup.
    m_menu->addAction(m_otherText, [guard, choose, start = GetColor()] {
      if (!guard) return;
      auto* dlg = new QColorDialog(start, guard);
      dlg->setAttribute(Qt::WA_DeleteOnClose);
      QObject::connect(dlg, &QColorDialog::colorSelected, guard, [choose](const QColor& c) { choose(c); });
      dlg->open();
    });
  }
  const QRect b = GetButtonRect();
  // Pops up under the button, or under the left edge of the value cell when the row has no button
  // rect.
  m_menu->popup(grid->viewport()->mapToGlobal(b.isEmpty() ? GetValueRect().bottomLeft() : b.bottomLeft()));
}

// ---------------------------------------------------------------------------
// PropertyGridCtrl

class PropertyGridCtrl::NoticeScope {
 public:
  // Counts nested notice handlers on the grid. When the outermost scope ends, the rows retired
  // meanwhile are deleted. The QPointer lets the destructor skip a grid that was destroyed inside
  // the scope.
  explicit NoticeScope(PropertyGridCtrl* grid) : m_grid(grid) { ++grid->m_noticeDepth; }
  ~NoticeScope() {
    if (!m_grid) return;
    if (--m_grid->m_noticeDepth == 0) m_grid->FlushRetired();
  }
  NoticeScope(const NoticeScope&) = delete;
  NoticeScope& operator=(const NoticeScope&) = delete;

 private:
  QPointer<PropertyGridCtrl> m_grid;
};

// Both helper widgets sit in the viewport margins that Relayout reserves, and they hand their
// painting back to the grid.
class PropertyGridCtrl::Header : public QWidget {
 public:
  explicit Header(PropertyGridCtrl* grid) : QWidget(grid), m_grid(grid) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    m_grid->PaintHeader(p, rect());
  }

 private:
  PropertyGridCtrl* m_grid;
};

class PropertyGridCtrl::Description : public QWidget {
 public:
  explicit Description(PropertyGridCtrl* grid) : QWidget(grid), m_grid(grid) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    m_grid->PaintDescription(p, rect());
  }

 private:
  PropertyGridCtrl* m_grid;
};

// Row height is the font height plus 6 pixels and is recomputed on a font change. Header and
// description start hidden; Relayout shows whichever is enabled.
PropertyGridCtrl::PropertyGridCtrl(QWidget* parent) : QAbstractScrollArea(parent) {
  InstallPropertyGridAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(true);
  viewport()->setBackgroundRole(QPalette::Base);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_rowHeight = fontMetrics().height() + 6;
  m_headerWidget = new Header(this);
  m_headerWidget->hide();
  m_descWidget = new Description(this);
  m_descWidget->hide();
}

// Accessible interfaces are dropped while the rows still exist. The editor's filters are removed
// so that no event reaches this grid while it is being destroyed.
PropertyGridCtrl::~PropertyGridCtrl() {
  DropAccessibleRows(nullptr);
  if (m_edit) m_edit->removeEventFilter(this);
  if (m_combo) m_combo->removeEventFilter(this);
  m_editRow = nullptr;
  m_sel = nullptr;
}

// Returns m_owner when it is set, else the Qt parent; OnPropertyChanged sends its notice there.
QObject* PropertyGridCtrl::GetOwner() const {
  if (m_owner) return m_owner;
  return parent();
}

// Returns the new row's index among the top rows, or -1 for null or for a row that already has a
// parent or a grid.
int PropertyGridCtrl::AddProperty(PropertyGridProperty* prop, bool redraw, bool adjustLayout) {
  if (!prop || prop->m_parent || prop->m_grid) return -1;
  m_rows.emplace_back(prop);
  prop->AttachGrid(this);
  if (adjustLayout) AdjustLayout();
  if (redraw) viewport()->update();
  return GetPropertyCount() - 1;
}

// Clears everything the grid holds about prop and its sub-rows before they are unlinked.
// EndEditItem refuses while another end is running (m_ending), so in that case the editor is
// closed outright.
void PropertyGridCtrl::ForgetRow(PropertyGridProperty* prop) {
  if (ContainsRowInSubtree(prop, m_editRow)) EndEditItem(false);
  if (ContainsRowInSubtree(prop, m_editRow)) CloseEditor();
  if (ContainsRowInSubtree(prop, m_sel)) m_sel = nullptr;
  DropAccessibleRows(prop);
  // Painting, hit tests and the keyboard walk the shown rows: the row and its
  // sub-rows leave that list now, whether or not a layout follows.
  const auto gone = std::remove_if(m_visibleRows.begin(), m_visibleRows.end(), [prop](PropertyGridProperty* p) {
    if (!ContainsRowInSubtree(prop, p)) return false;
    p->m_rect = QRect();
    return true;
  });
  if (gone != m_visibleRows.end()) {
    m_visibleRows.erase(gone, m_visibleRows.end());
    viewport()->update();
  }
}

// During a notice (m_noticeDepth above 0), handlers further up the stack may still hold the row's
// address. The row therefore waits in m_retired until the outermost NoticeScope ends.
void PropertyGridCtrl::Retire(std::unique_ptr<PropertyGridProperty> prop) {
  if (!prop) return;
  if (m_noticeDepth > 0)
    m_retired.push_back(std::move(prop));
  // else: deleted here
}

// The list is moved out and the member emptied first, so m_retired is already clear while the rows
// are destroyed.
void PropertyGridCtrl::FlushRetired() {
  auto retired = std::move(m_retired);
  m_retired.clear();
  retired.clear();
}

// Sub-rows are removed through their parent after a Contains check; top rows are looked up in
// m_rows. On success prop is nulled. Rows deleted during a notice stay alive until it ends.
bool PropertyGridCtrl::DeleteProperty(PropertyGridProperty*& prop, bool redraw, bool adjustLayout) {
  if (!prop) return false;
  if (prop->m_parent) {
    if (!Contains(prop) || !prop->m_parent->DetachSubItem(prop, true, adjustLayout)) return false;
  } else {
    auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](auto& r) { return r.get() == prop; });
    if (it == m_rows.end()) return false;
    ForgetRow(prop);
    std::unique_ptr<PropertyGridProperty> owned = std::move(*it);
    m_rows.erase(it);
    Retire(std::move(owned));
    prop = nullptr;
  }
  if (adjustLayout) AdjustLayout();
  if (redraw) viewport()->update();
  return true;
}

// Editor, selection, shown rows and accessible interfaces are cleared before the rows go, so
// nothing the grid keeps points at them.
void PropertyGridCtrl::RemoveAll() {
  if (m_editRow) CloseEditor();
  m_sel = nullptr;
  m_visibleRows.clear();
  DropAccessibleRows(nullptr);
  auto rows = std::move(m_rows);
  m_rows.clear();
  for (auto& r : rows) Retire(std::move(r));
  AdjustLayout();
}

PropertyGridProperty* PropertyGridCtrl::GetProperty(int index) const {
  if (index < 0 || index >= GetPropertyCount()) return nullptr;
  return m_rows[static_cast<size_t>(index)].get();
}

// Groups never match, but when deep is set their sub-rows are searched. The search is depth-first,
// so the first match in tree order wins. Without deep only the top rows are tested.
static PropertyGridProperty* FindByData(PropertyGridProperty* p, uintptr_t data, bool deep) {
  if (!p->IsGroup() && p->GetData() == data) return p;
  if (!deep) return nullptr;
  for (int i = 0; i < p->GetSubItemsCount(); ++i)
    if (auto* f = FindByData(p->GetSubItem(i), data, deep)) return f;
  return nullptr;
}

PropertyGridProperty* PropertyGridCtrl::FindItemByData(uintptr_t data, bool searchSubItems) const {
  for (auto& r : m_rows)
    if (auto* f = FindByData(r.get(), data, searchSubItems)) return f;
  return nullptr;
}

// Searches the tree for the pointer without reading through it, so that a
// caller may ask about a row that may have been deleted meanwhile.
static bool SubtreeHolds(const PropertyGridProperty* root, const PropertyGridProperty* prop) {
  if (root == prop) return true;
  for (int i = 0; i < root->GetSubItemsCount(); ++i)
    if (SubtreeHolds(root->GetSubItem(i), prop)) return true;
  return false;
}

// True for prop or any row in the tree, whether or not it is shown.
bool PropertyGridCtrl::Contains(const PropertyGridProperty* prop) const {
  if (!prop) return false;
  return std::any_of(m_rows.begin(), m_rows.end(), [&](auto& r) { return SubtreeHolds(r.get(), prop); });
}

// Walks shown rows only. Areas are tested in the order expand box, button, value, name, so the
// button wins over the value cell it lies inside. Any other point in the row counts as Name.
PropertyGridProperty* PropertyGridCtrl::HitTest(const QPoint& pt, Area* area) const {
  if (area) *area = Area::None;
  for (PropertyGridProperty* p : m_visibleRows) {
    if (!p->GetRect().contains(pt)) continue;
    if (area) {
      if (p->GetExpandBoxRect().contains(pt))
        *area = Area::ExpandBox;
      else if (p->GetButtonRect().contains(pt))
        *area = Area::Button;
      else if (p->GetValueRect().contains(pt))
        *area = Area::Value;
      else
        *area = Area::Name;
    }
    return p;
  }
  return nullptr;
}

// A row that is not in the grid is ignored. If an open edit on another row refuses to end, the
// selection stays. The view scrolls just enough to show the row: a top at -15 moves the scroll bar
// up 15, and in a 200-pixel viewport a bottom at 219 moves it down 20.
void PropertyGridCtrl::SetCurSel(PropertyGridProperty* prop) {
  if (prop && !Contains(prop)) return;
  if (m_editRow && m_editRow != prop && !EndEditItem(true)) return;
  m_sel = prop;
  if (prop && !prop->GetRect().isEmpty()) {
    const QRect r = prop->GetRect();
    QScrollBar* sb = verticalScrollBar();
    if (r.top() < 0)
      sb->setValue(sb->value() + r.top());
    else if (r.bottom() >= viewport()->height())
      sb->setValue(sb->value() + r.bottom() - viewport()->height() + 1);
  }
  viewport()->update();
  m_descWidget->update();
  if (prop && QAccessible::isActive()) {
    if (QAccessibleInterface* row = AccessibleRow(prop)) {
      QAccessibleEvent selected(row, QAccessible::Selection);
      QAccessible::updateAccessibility(&selected);
      if (hasFocus()) {
        QAccessibleEvent focus(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
      }
    }
  }
}

// Selects a laid-out row, where a null rect means it has not been laid out, then performs one
// action on it. Returns false when the selection or the action is refused. The selection is
// checked again because SetCurSel may end an edit and run the owner's change notice.
bool PropertyGridCtrl::ActOnRow(PropertyGridProperty* prop, RowAction action) {
  if (!prop || !Contains(prop) || prop->GetRect().isNull()) return false;
  NoticeScope scope(this);
  QPointer<PropertyGridCtrl> self(this);
  SetCurSel(prop);
  if (!self || m_sel != prop) return false;
  switch (action) {
    case RowAction::Select:
      setFocus(Qt::OtherFocusReason);
      return true;
    case RowAction::Toggle:
      return prop->HasCheckBox() && prop->ToggleCheck();
    case RowAction::Edit:
      if (prop->IsList()) return false;
      return EditItem(prop);
    case RowAction::OpenList:
      if (!prop->IsList()) return false;
      return EditItem(prop);
    case RowAction::PressButton:
      if (!prop->IsEnabled() || !prop->HasButton()) return false;
      prop->OnClickButton(prop->GetButtonRect().center());
      return true;
    case RowAction::Fold:
      if (prop->GetSubItemsCount() == 0) return false;
      ToggleExpand(prop);
      return true;
  }
  return false;
}

// Caches one registered interface id per row. When the id no longer resolves to an interface, a
// new interface is made and registered.
QAccessibleInterface* PropertyGridCtrl::AccessibleRow(PropertyGridProperty* prop) {
  if (!prop || !Contains(prop)) return nullptr;
  auto it = m_accessibleRows.find(prop);
  if (it != m_accessibleRows.end())
    if (QAccessibleInterface* known = QAccessible::accessibleInterface(it->second)) return known;
  QAccessibleInterface* row = NewPropertyGridRowAccessible(this, prop);
  m_accessibleRows[prop] = QAccessible::registerAccessibleInterface(row);
  return row;
}

// A null subtree drops every row's interface; otherwise only the interfaces of rows in that
// subtree are dropped.
void PropertyGridCtrl::DropAccessibleRows(const PropertyGridProperty* subtree) {
  for (auto it = m_accessibleRows.begin(); it != m_accessibleRows.end();) {
    if (subtree && !ContainsRowInSubtree(subtree, it->first)) {
      ++it;
      continue;
    }
    QAccessible::deleteAccessibleInterface(it->second);
    it = m_accessibleRows.erase(it);
  }
}

void PropertyGridCtrl::NotifyAccessible(PropertyGridProperty* prop, bool stateChanged) {
  // Only rows whose interface already exists are told. A check-box change is reported as a change
  // of the checked state.
  if (!QAccessible::isActive() || !prop || !m_accessibleRows.count(prop)) return;
  QAccessibleInterface* row = AccessibleRow(prop);
  if (!row) return;
  if (stateChanged) {
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(row, changed);
    QAccessible::updateAccessibility(&event);
  }
}

void PropertyGridCtrl::EnableHeaderCtrl(bool enable, const QString& left, const QString& right) {
  m_header = enable;
  m_headerLeft = left;
  m_headerRight = right;
  AdjustLayout();
}

void PropertyGridCtrl::EnableDescriptionArea(bool enable) {
  m_description = enable;
  AdjustLayout();
}

void PropertyGridCtrl::SetVSDotNetLook(bool set) {
  m_dotNetLook = set;
  viewport()->update();
}

void PropertyGridCtrl::MarkModifiedProperties(bool mark) {
  m_markModified = mark;
  viewport()->update();
}

void PropertyGridCtrl::SetLeftColumnWidth(int width) {
  m_leftColumn = width;
  AdjustLayout();
}

// A negative m_leftColumn means half the width. The result is kept two rows from each edge: width
// 300 with row height 20 gives 150 by default, or a value between 40 and 260 otherwise. In a
// viewport narrower than four rows, the lower bound also serves as the upper.
int PropertyGridCtrl::GetLeftColumnWidth() const {
  const int w = viewport()->width();
  const int min = m_rowHeight * 2;
  int left = m_leftColumn < 0 ? w / 2 : m_leftColumn;
  return std::clamp(left, std::min(min, w), std::max(std::min(min, w), w - m_rowHeight * 2));
}

QRect PropertyGridCtrl::HeaderRect() const { return m_header ? m_headerWidget->geometry() : QRect(); }
QRect PropertyGridCtrl::DescriptionRect() const { return m_description ? m_descWidget->geometry() : QRect(); }

// Sets the flag directly on every row with children, which skips Expand's layout for each row, and
// lays out once at the end.
void PropertyGridCtrl::ExpandAll(bool expand) {
  std::function<void(PropertyGridProperty*)> walk = [&](PropertyGridProperty* p) {
    if (p->GetSubItemsCount() > 0) p->m_expanded = expand;
    for (int i = 0; i < p->GetSubItemsCount(); ++i) walk(p->GetSubItem(i));
  };
  for (auto& r : m_rows) walk(r.get());
  AdjustLayout();
}

void PropertyGridCtrl::AdjustLayout() { Relayout(); }

// A hidden row hides its whole sub-tree; a collapsed row is shown without its children.
void PropertyGridCtrl::CollectVisible(PropertyGridProperty* prop, int level) {
  if (!prop->IsVisible()) return;
  m_visibleRows.push_back(prop);
  if (!prop->IsExpanded()) return;
  for (auto& c : prop->m_children) CollectVisible(c.get(), level + 1);
}

// Reserves one row height for the header and three rows plus 6 pixels for the description, then
// rebuilds the shown list and places every row.
void PropertyGridCtrl::Relayout() {
  const int headerH = m_header ? m_rowHeight : 0;
  const int descH = m_description ? m_rowHeight * 3 + 6 : 0;
  setViewportMargins(0, headerH, 0, descH);
  const QRect cr = contentsRect();
  m_headerWidget->setVisible(m_header);
  m_headerWidget->setGeometry(cr.left(), cr.top(), cr.width(), headerH);
  m_descWidget->setVisible(m_description);
  m_descWidget->setGeometry(cr.left(), cr.bottom() + 1 - descH, cr.width(), descH);

  // Every rect is cleared first, so hidden and collapsed rows report an empty rect, which is the
  // test used throughout for a row that is not shown.
  std::function<void(PropertyGridProperty*)> clear = [&](PropertyGridProperty* p) {
    p->m_rect = QRect();
    for (auto& c : p->m_children) clear(c.get());
  };
  for (auto& r : m_rows) clear(r.get());
  m_visibleRows.clear();
  for (auto& r : m_rows) CollectVisible(r.get(), 0);

  // Example: 30 shown rows of 20 pixels in a 200-pixel viewport give a scroll range of 0 to 400.
  // Rects are in viewport coordinates, shifted up by the scroll value.
  const int total = static_cast<int>(m_visibleRows.size()) * m_rowHeight;
  QScrollBar* sb = verticalScrollBar();
  sb->setRange(0, std::max(0, total - viewport()->height()));
  sb->setPageStep(std::max(1, viewport()->height()));
  sb->setSingleStep(m_rowHeight);
  const int top = -sb->value();
  const int w = viewport()->width();
  for (size_t i = 0; i < m_visibleRows.size(); ++i)
    m_visibleRows[i]->m_rect = QRect(0, top + static_cast<int>(i) * m_rowHeight, w, m_rowHeight);
  if (m_sel && (!Contains(m_sel) || m_sel->m_rect.isNull())) {
    // A hidden row cannot stay selected.
    if (m_editRow == m_sel) CloseEditor();
    m_sel = nullptr;
  }
  // The editor follows its row after every layout.
  PlaceEditor();
  viewport()->update();
  m_headerWidget->update();
  m_descWidget->update();
}

void PropertyGridCtrl::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Relayout();
}

// Row rects include the scroll offset, so scrolling is done as a full relayout rather than a pixel
// scroll.
void PropertyGridCtrl::scrollContentsBy(int, int) { Relayout(); }

void PropertyGridCtrl::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // Row height follows the new font, the same way as in the constructor.
    m_rowHeight = fontMetrics().height() + 6;
    Relayout();
  } else if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) {
    viewport()->update();
  }
}

// Repaints only the row when it is shown, and the whole viewport otherwise. The description is
// repainted for the selected row, and accessibility is told of check-box rows as state changes.
void PropertyGridCtrl::InvalidateRow(PropertyGridProperty* prop) {
  if (prop && !prop->GetRect().isEmpty())
    viewport()->update(prop->GetRect());
  else
    viewport()->update();
  if (prop == m_sel) m_descWidget->update();
  if (prop) NotifyAccessible(prop, prop->HasCheckBox());
}

// ---- painting ----

void PropertyGridCtrl::PaintHeader(QPainter& p, const QRect& rect) {
  // Draws two header sections, split at the same column as the rows.
  QStyleOptionHeader opt;
  opt.initFrom(this);
  const int split = GetLeftColumnWidth();
  opt.rect = QRect(rect.left(), rect.top(), split, rect.height());
  opt.text = m_headerLeft;
  opt.section = 0;
  style()->drawControl(QStyle::CE_Header, &opt, &p, this);
  opt.rect = QRect(split, rect.top(), rect.width() - split, rect.height());
  opt.text = m_headerRight;
  opt.section = 1;
  style()->drawControl(QStyle::CE_Header, &opt, &p, this);
}

// Draws the selected row's name in bold on a first line of row height less 4, then its description
// word-wrapped below, with tabs turned into spaces.
void PropertyGridCtrl::PaintDescription(QPainter& p, const QRect& rect) {
  p.fillRect(rect, palette().color(QPalette::Window));
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(rect.adjusted(0, 0, -1, -1));
  if (!m_sel) return;
  p.setPen(palette().color(QPalette::WindowText));
  QFont bold = font();
  bold.setBold(true);
  p.setFont(bold);
  const QRect inner = rect.adjusted(4, 2, -4, -2);
  p.drawText(QRect(inner.left(), inner.top(), inner.width(), m_rowHeight - 4), Qt::AlignLeft | Qt::AlignVCenter,
             m_sel->GetName());
  p.setFont(font());
  QString text = m_sel->GetDescription();
  text.replace(u'\t', u' ');
  p.drawText(inner.adjusted(0, m_rowHeight - 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

void PropertyGridCtrl::PaintRow(QPainter& p, PropertyGridProperty* prop) {
  // Drawing order is gutter and background, selection on the name cell, expand box, grid lines,
  // name, then value and button. m_dotNetLook paints the gutter and group rows in the Button
  // color.
  const QRect r = prop->GetRect();
  const QPalette& pal = palette();
  const QColor gutter = pal.color(QPalette::Button);
  const QColor line = pal.color(QPalette::Midlight).darker(110);
  const bool enabled = prop->IsEnabled() && isEnabled();
  const int levelX = prop->GetHierarchyLevel() * m_rowHeight;
  // Gutter and the row's background.
  p.fillRect(QRect(0, r.top(), levelX + m_rowHeight, r.height()), m_dotNetLook ? gutter : pal.color(QPalette::Base));
  if (prop->IsGroup()) {
    p.fillRect(QRect(levelX + m_rowHeight, r.top(), r.width(), r.height()),
               m_dotNetLook ? gutter : pal.color(QPalette::AlternateBase));
  }
  const QRect name = prop->GetNameRect();
  const bool selected = prop == m_sel;
  if (selected) {
    // The highlight uses the active color while the grid has focus or this row is being edited,
    // and a muted Midlight color otherwise.
    const bool active = hasFocus() || (m_editRow && m_editRow == prop);
    p.fillRect(name, active ? pal.color(QPalette::Highlight) : pal.color(QPalette::Midlight));
  }
  // Expand box.
  const QRect box = prop->GetExpandBoxRect();
  if (!box.isEmpty()) {
    // A 9-pixel box with a minus; the vertical stroke that turns it into a plus is drawn only
    // while the row is collapsed.
    const int s = 9;
    const QRect b(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    p.setPen(pal.color(QPalette::Dark));
    p.fillRect(b, pal.color(QPalette::Base));
    p.drawRect(b);
    p.setPen(pal.color(QPalette::Text));
    p.drawLine(b.left() + 2, b.center().y(), b.right() - 2, b.center().y());
    if (!prop->IsExpanded()) p.drawLine(b.center().x(), b.top() + 2, b.center().x(), b.bottom() - 2);
  }
  // Grid lines.
  p.setPen(line);
  p.drawLine(levelX + m_rowHeight, r.bottom(), r.right(), r.bottom());
  // The splitter line is skipped on groups, whose name spans the whole row.
  if (!prop->IsGroup()) p.drawLine(GetLeftColumnWidth(), r.top(), GetLeftColumnWidth(), r.bottom());

  const QColor text = !enabled ? pal.color(QPalette::Disabled, QPalette::Text)
                      : selected && (hasFocus() || m_editRow == prop) ? pal.color(QPalette::HighlightedText)
                                                                        : pal.color(QPalette::Text);
  QFont f = font();
  f.setBold(prop->IsGroup());
  p.save();
  p.setFont(f);
  p.setPen(text);
  p.setClipRect(name);
  prop->OnDrawName(p, name);
  p.restore();
  if (prop->IsGroup()) return;
  if (m_editRow == prop) return;  // the editor covers the value cell
  QRect value = prop->GetValueRect();
  const QRect button = prop->GetButtonRect();
  if (!button.isEmpty()) value.setRight(button.left() - 1);
  QFont vf = font();
  // Modified values are drawn bold only when MarkModifiedProperties is on.
  vf.setBold(m_markModified && prop->IsModified());
  p.save();
  p.setFont(vf);
  p.setPen(enabled ? pal.color(QPalette::Text) : pal.color(QPalette::Disabled, QPalette::Text));
  p.setClipRect(value);
  prop->OnDrawValue(p, value);
  p.restore();
  // The button is drawn only on the selected row, though HitTest finds the button area on any row.
  if (!button.isEmpty() && selected) {
    p.save();
    p.setPen(pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    prop->OnDrawButton(p, button);
    p.restore();
  }
}

void PropertyGridCtrl::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  for (PropertyGridProperty* prop : m_visibleRows) {
    const QRect r = prop->GetRect();
    // Rows lying wholly above or below the viewport are skipped.
    if (r.bottom() < 0 || r.top() >= viewport()->height()) continue;
    PaintRow(p, prop);
  }
}

// ---- editing ----

QString PropertyGridCtrl::EditText() const {
  if (m_edit) return m_edit->text();
  if (m_combo) return m_combo->currentText();
  return QString();
}

// The line editor stops before the button so the button stays clickable; a combo covers the whole
// value cell.
void PropertyGridCtrl::PlaceEditor() {
  if (!m_editRow) return;
  QRect value = m_editRow->GetValueRect();
  if (value.isEmpty()) return;
  const QRect button = m_editRow->GetButtonRect();
  if (m_edit) {
    if (!button.isEmpty()) value.setRight(button.left() - 1);
    m_edit->setGeometry(value.adjusted(1, 1, 0, -1));
  } else if (m_combo) {
    m_combo->setGeometry(value.adjusted(0, 0, 0, 0));
  }
}

// Opens an editor for a shown, enabled, editable row. Asking again for the row already being
// edited succeeds at once. An open edit on another row must end first, and if it refuses it stays
// open. List rows get a combo and succeed only if OpenCombo actually opened one. Other rows get a
// line edit, which is read-only when only the spin buttons may change the value.
bool PropertyGridCtrl::EditItem(PropertyGridProperty* prop) {
  if (!prop || !Contains(prop) || prop->IsGroup() || !prop->IsEnabled() || !prop->HasValueEditor() ||
      prop->GetRect().isEmpty())
    return false;
  if (m_editRow == prop) return true;
  if (m_editRow && !EndEditItem(true)) return false;
  m_sel = prop;
  if (prop->IsList()) {
    OpenCombo(prop, true);
    return m_editRow == prop;
  }
  if (!prop->IsAllowEdit() && !prop->HasSpin()) return false;
  auto* edit = new QLineEdit(viewport());
  edit->setFrame(false);
  edit->setReadOnly(!prop->IsAllowEdit());
  edit->setText(prop->FormatProperty());
  edit->selectAll();
  edit->installEventFilter(this);
  if (prop->HasSpin()) {
    // Spin buttons at the right end of the editor.
    QAction* up = edit->addAction(style()->standardIcon(QStyle::SP_ArrowUp), QLineEdit::TrailingPosition);
    QAction* down = edit->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    up->setObjectName(QStringLiteral("spinUp"));
    down->setObjectName(QStringLiteral("spinDown"));
    // Each press steps the typed value by one through StepSpin, inside the spin range.
    connect(up, &QAction::triggered, this, [this] { StepSpin(1); });
    connect(down, &QAction::triggered, this, [this] { StepSpin(-1); });
  }
  m_edit = edit;
  m_editRow = prop;
  PlaceEditor();
  edit->show();
  edit->setFocus(Qt::OtherFocusReason);
  viewport()->update();
  return true;
}

// OnBeforeComboCreate may run any code, so afterwards the grid, the row, the row's state and the
// absence of another editor are all checked again.
void PropertyGridCtrl::OpenCombo(PropertyGridProperty* prop, bool popup) {
  NoticeScope scope(this);
  QPointer<PropertyGridCtrl> self(this);
  prop->OnBeforeComboCreate();
  if (!self || !Contains(prop) || !prop->IsEnabled() || prop->GetRect().isEmpty() || m_editRow) return;
  auto* combo = new QComboBox(viewport());
  combo->setEditable(prop->IsAllowEdit());
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->addItems(prop->GetOptions());
  // When the current text is not among the options, index is -1 and no entry is chosen.
  const int index = combo->findText(prop->FormatProperty());
  combo->setCurrentIndex(index);
  if (combo->isEditable()) combo->setEditText(prop->FormatProperty());
  combo->installEventFilter(this);
  // An editable combo's line edit gets the filter too, since that line edit receives the keys and
  // the focus.
  if (combo->lineEdit()) combo->lineEdit()->installEventFilter(this);
  // activated fires only on a user choice, not when code calls setCurrentIndex.
  connect(combo, qOverload<int>(&QComboBox::activated), this, &PropertyGridCtrl::ComboChosen);
  m_combo = combo;
  m_editRow = prop;
  m_sel = prop;
  PlaceEditor();
  combo->show();
  combo->setFocus(Qt::OtherFocusReason);
  viewport()->update();
  // Only a fixed list pops up at once; an editable combo waits for typing.
  if (popup && !combo->isEditable()) combo->showPopup();
}

// The row is saved before CloseEditor clears m_editRow. The editor closes before the value is
// applied, so the change notice runs with no editor open.
void PropertyGridCtrl::ComboChosen(int index) {
  if (!m_combo || !m_editRow || index < 0) return;
  PropertyGridProperty* prop = m_editRow;
  const QString text = m_combo->itemText(index);
  CloseEditor();
  setFocus(Qt::OtherFocusReason);
  ApplyChosenOption(prop, text);
}

// Checks the row again, since the combo may have outlived it. Text equal to the current value, or
// text refused by TextToVar, changes nothing. OnSelectCombo runs afterwards in every case, as long
// as the grid and the row survive.
void PropertyGridCtrl::ApplyChosenOption(PropertyGridProperty* prop, const QString& text) {
  if (!prop || !Contains(prop) || !prop->IsEnabled()) return;
  NoticeScope scope(this);
  QPointer<PropertyGridCtrl> self(this);
  if (text != prop->FormatProperty()) {
    const QVariant old = prop->GetValue();
    if (prop->TextToVar(text)) {
      prop->Redraw();
      if (prop->GetValue() != old) OnPropertyChanged(prop);
    }
  }
  if (self && Contains(prop)) prop->OnSelectCombo();
}

void PropertyGridCtrl::CloseEditor() {
  // Whether focus is inside the editor is noted first, so focus can return to the grid instead of
  // being lost when the editor hides.
  QWidget* editor = m_edit ? static_cast<QWidget*>(m_edit) : static_cast<QWidget*>(m_combo);
  const bool hadFocus = editor && editor->isAncestorOf(QApplication::focusWidget());
  const bool focused = hadFocus || (editor && editor->hasFocus());
  // Filters and signals are removed before the editor is hidden, so the focus-out caused by hiding
  // does not re-enter eventFilter.
  if (m_combo) {
    m_combo->removeEventFilter(this);
    if (m_combo->lineEdit()) m_combo->lineEdit()->removeEventFilter(this);
    disconnect(m_combo, nullptr, this, nullptr);
    m_combo->hidePopup();
  }
  if (m_edit) m_edit->removeEventFilter(this);
  m_edit = nullptr;
  m_combo = nullptr;
  m_editRow = nullptr;
  m_refusedOnFocusOut = false;
  if (editor) {
    editor->hide();
    // deleteLater is used because this can run from the editor's own event, through eventFilter.
    editor->deleteLater();
  }
  if (focused) setFocus(Qt::OtherFocusReason);
  viewport()->update();
}

// Returns true when no edit is open or the edit closed. With apply false the editor closes without
// reading the text. With apply true, typed text goes through OnUpdateValue, and a refusal returns
// false and keeps the editor. m_ending stays set during OnUpdateValue, so a nested end started
// from inside that call is refused instead of applying a second time.
bool PropertyGridCtrl::EndEditItem(bool apply) {
  if (!m_editRow) return true;
  if (m_ending) return false;  // a nested end (focus moving to a message box) waits for the outer one
  PropertyGridProperty* prop = m_editRow;
  if (!apply) {
    CloseEditor();
    return true;
  }
  NoticeScope scope(this);
  QPointer<PropertyGridCtrl> self(this);
  m_ending = true;
  bool ok = true;
  if (m_edit || (m_combo && m_combo->isEditable())) {
    ok = prop->OnUpdateValue();
    // The grid may have been destroyed in a handler; in that case no member is touched.
    if (!self) return ok;
    m_ending = false;
    // If a handler moved the edit to another row, that editor is left open.
    if (ok && m_editRow == prop) CloseEditor();
    return ok;
  }
  // A drop-down list that the keyboard moved: the current entry is the choice.
  const QString text = m_combo ? m_combo->currentText() : QString();
  // A currentIndex of -1 means nothing was chosen, so nothing is applied.
  const bool changed = m_combo && m_combo->currentIndex() >= 0 && text != prop->FormatProperty();
  m_ending = false;
  CloseEditor();
  if (changed) ApplyChosenOption(prop, text);
  return true;
}

void PropertyGridCtrl::StepSpin(int delta) {
  if (!m_edit || !m_editRow || !m_editRow->HasSpin()) return;
  // The typed value, clamped into the spin range before the step (so a huge
  // number steps from the range's end, without overflow).
  const int64_t typed = ReadLeadingDecimal(m_edit->text(), m_editRow->m_spinMin, m_editRow->m_spinMax).value;
  // Example: with the range 0 to 10 and 12 typed, the reading is 10; a step up gives 11, which is
  // clamped back to 10.
  const int64_t v = std::clamp<int64_t>(typed + delta, m_editRow->m_spinMin, m_editRow->m_spinMax);
  m_edit->setText(QString::number(v));
  m_edit->selectAll();
}

// With no shown row selected, a move down starts before the first row and a move up starts after
// the last, so either move lands on an end. Example: five rows, selection at 3 and delta 4 give 7,
// clamped to 4. Home and End pass the row count to reach the ends.
bool PropertyGridCtrl::MoveSelection(int delta) {
  if (m_visibleRows.empty()) return false;
  auto it = std::find(m_visibleRows.begin(), m_visibleRows.end(), m_sel);
  int index = it == m_visibleRows.end() ? (delta > 0 ? -1 : static_cast<int>(m_visibleRows.size()))
                                        : static_cast<int>(it - m_visibleRows.begin());
  index = std::clamp(index + delta, 0, static_cast<int>(m_visibleRows.size()) - 1);
  SetCurSel(m_visibleRows[static_cast<size_t>(index)]);
  return true;
}

// Ends the current edit and stops if it is refused. It then moves from the row edited or selected
// to the next enabled non-group row in the given direction, selects it, and opens its editor; a
// list opens without its pop-up. Past the last row the grid takes the focus and true is still
// returned. Returns false only when the starting row is no longer shown.
bool PropertyGridCtrl::EditNeighbour(bool next) {
  PropertyGridProperty* from = m_editRow ? m_editRow : m_sel;
  if (!EndEditItem(true)) return false;
  auto it = std::find(m_visibleRows.begin(), m_visibleRows.end(), from);
  if (it == m_visibleRows.end()) return false;
  int i = static_cast<int>(it - m_visibleRows.begin());
  const int n = static_cast<int>(m_visibleRows.size());
  for (i += next ? 1 : -1; i >= 0 && i < n; i += next ? 1 : -1) {
    PropertyGridProperty* p = m_visibleRows[static_cast<size_t>(i)];
    if (p->IsGroup() || !p->IsEnabled()) continue;
    SetCurSel(p);
    if (p->HasValueEditor()) {
      if (p->IsList())
        OpenCombo(p, false);
      else
        EditItem(p);
    }
    return true;
  }
  setFocus(Qt::TabFocusReason);
  return true;
}

void PropertyGridCtrl::ToggleExpand(PropertyGridProperty* prop) {
  if (prop && prop->GetSubItemsCount() > 0) prop->Expand(!prop->IsExpanded());
}

// The scope defers deletion of any row the owner removes while handling the notice, so callers
// further up the stack may still use prop afterwards.
void PropertyGridCtrl::OnPropertyChanged(PropertyGridProperty* prop) {
  NoticeScope scope(this);
  SendWinMessage(GetOwner(), PropertyChangedMessage(), static_cast<WPARAM>(m_ctrlId),
                 reinterpret_cast<LPARAM>(prop));
}

// ---- input ----

bool PropertyGridCtrl::eventFilter(QObject* watched, QEvent* event) {
  // Only the open editor, or the combo's line edit, is handled here; every other object goes to
  // the base class.
  const bool isEditor = (m_edit && watched == m_edit) ||
                        (m_combo && (watched == m_combo || watched == m_combo->lineEdit()));
  if (!isEditor) return QAbstractScrollArea::eventFilter(watched, event);
  // The handlers below may delete rows or the grid itself; the scope covers the rows and the
  // QPointer covers the grid.
  NoticeScope scope(this);
  QPointer<PropertyGridCtrl> self(this);
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* ke = static_cast<QKeyEvent*>(event);
      switch (ke->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
          // If the edit is refused, focus stays in the editor.
          if (EndEditItem(true) && self) setFocus(Qt::OtherFocusReason);
          return true;
        case Qt::Key_Escape:
          EndEditItem(false);
          if (self) setFocus(Qt::OtherFocusReason);
          return true;
        case Qt::Key_Tab:
          EditNeighbour(true);
          return true;
        case Qt::Key_Backtab:
          EditNeighbour(false);
          return true;
        case Qt::Key_Up:
        case Qt::Key_Down: {
          if (ke->modifiers() & Qt::AltModifier) break;  // Alt+Down opens the list
          // Up is +1 for a spin but moves a combo to the previous entry, hence currentIndex -
          // step. In a plain line edit, Up and Down apply the edit and move the selection.
          const int step = ke->key() == Qt::Key_Up ? 1 : -1;
          if (m_edit && m_editRow->HasSpin()) {
            StepSpin(step);
            return true;
          }
          if (m_combo) {
            const int i = std::clamp(m_combo->currentIndex() - step, 0, m_combo->count() - 1);
            if (m_combo->count() > 0) m_combo->setCurrentIndex(i);
            return true;
          }
          if (EndEditItem(true) && self) {
            MoveSelection(-step);
            setFocus(Qt::OtherFocusReason);
          }
          return true;
        }
        default:
          break;
      }
      break;
    }
    case QEvent::Wheel:
      if (m_edit && m_editRow->HasSpin()) {
        // Wheel up steps the spin up and wheel down steps it down.
        StepSpin(static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? 1 : -1);
        return true;
      }
      if (m_combo && watched == m_combo) return true;  // the wheel never changes a value by accident
      break;
    case QEvent::FocusOut: {
      auto* fe = static_cast<QFocusEvent*>(event);
      // Focus lost to a pop-up, to the combo or one of its children, or while the combo's list is
      // open, does not end the edit.
      if (fe->reason() == Qt::PopupFocusReason) break;
      QWidget* now = QApplication::focusWidget();
      if (m_combo && now && (now == m_combo || m_combo->isAncestorOf(now))) break;
      if (m_combo && m_combo->view() && m_combo->view()->isVisible()) break;
      // A refusal here has shown its message: the click that moved the focus
      // must not ask again.
      m_refusedOnFocusOut = !EndEditItem(true);
      break;
    }
    case QEvent::FocusIn:
      // Returning to the editor clears the flag, so a later focus-out asks again.
      m_refusedOnFocusOut = false;
      break;
    default:
      break;
  }
  // Returning false lets the editor process the event as usual.
  return false;
}

// A left press within 2 pixels of the splitter on a value row starts a column drag instead of
// selecting.
void PropertyGridCtrl::mousePressEvent(QMouseEvent* event) {
  NoticeScope scope(this);
  QPointer<PropertyGridCtrl> self(this);
  const QPoint pos = event->position().toPoint();
  setFocus(Qt::MouseFocusReason);
  Area area = Area::None;
  PropertyGridProperty* prop = HitTest(pos, &area);
  if (event->button() == Qt::LeftButton && prop && !prop->IsGroup() &&
      std::abs(pos.x() - GetLeftColumnWidth()) <= 2) {
    m_draggingSplitter = true;
    return;
  }
  if (m_editRow && m_refusedOnFocusOut) {
    // The edit was refused as the focus left it: back to the editor.
    m_refusedOnFocusOut = false;
    if (m_edit) m_edit->setFocus(Qt::OtherFocusReason);
    if (m_combo) m_combo->setFocus(Qt::OtherFocusReason);
    return;
  }
  // If the open edit refuses to end, the editor stays and the click is ignored.
  if (m_editRow && !EndEditItem(true)) return;
  if (!self) return;
  prop = HitTest(pos, &area);  // the layout may have changed
  if (!prop) return;
  SetCurSel(prop);
  // SetCurSel may itself be refused by an open edit.
  if (m_sel != prop) return;
  if (event->button() != Qt::LeftButton) return;
  switch (area) {
    case Area::ExpandBox:
      ToggleExpand(prop);
      break;
    case Area::Name:
      if (!prop->IsGroup()) prop->OnClickName(pos);
      break;
    case Area::Value:
      if (prop->IsEnabled() && prop->HasValueEditor()) EditItem(prop);
      break;
    case Area::Button:
      if (prop->IsEnabled()) prop->OnClickButton(pos);
      break;
    case Area::None:
      break;
  }
}

// While dragging, the split follows the mouse, held two rows from each edge, and is stored as a
// fixed width in place of the half-width default. When not dragging, the cursor shows a split
// arrow over the splitter.
void PropertyGridCtrl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (m_draggingSplitter) {
    m_leftColumn = std::clamp(pos.x(), m_rowHeight * 2, std::max(m_rowHeight * 2, viewport()->width() - m_rowHeight * 2));
    Relayout();
    return;
  }
  PropertyGridProperty* prop = HitTest(pos);
  const bool onSplit = prop && !prop->IsGroup() && std::abs(pos.x() - GetLeftColumnWidth()) <= 2;
  if (onSplit)
    viewport()->setCursor(Qt::SplitHCursor);
  else
    viewport()->unsetCursor();
}

void PropertyGridCtrl::mouseReleaseEvent(QMouseEvent*) { m_draggingSplitter = false; }

// A double click on a group or an expand box folds the row. OnDblClk may consume the click.
// Otherwise a double click on a name opens the editor, but only when no editor is already open.
void PropertyGridCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  NoticeScope scope(this);
  QPointer<PropertyGridCtrl> self(this);
  const QPoint pos = event->position().toPoint();
  if (event->button() != Qt::LeftButton) return;
  Area area = Area::None;
  PropertyGridProperty* prop = HitTest(pos, &area);
  if (!prop) return;
  if (prop->IsGroup() || area == Area::ExpandBox) {
    ToggleExpand(prop);
    return;
  }
  if (prop->OnDblClk(pos) || !self) return;
  if (area == Area::Name && prop->IsEnabled() && prop->HasValueEditor() && !m_editRow) EditItem(prop);
}

// OnKey lets the selected row take the key first; the row or the grid may be gone afterwards.
void PropertyGridCtrl::keyPressEvent(QKeyEvent* event) {
  NoticeScope scope(this);
  QPointer<PropertyGridCtrl> self(this);
  PropertyGridProperty* sel = m_sel;
  if (sel && sel->OnKey(event)) return;
  if (!self) return;
  switch (event->key()) {
    case Qt::Key_Up:
      MoveSelection(-1);
      return;
    case Qt::Key_Down:
      if ((event->modifiers() & Qt::AltModifier) && sel && sel->IsList()) {
        EditItem(sel);
        return;
      }
      MoveSelection(1);
      return;
    case Qt::Key_PageUp:
      // A page is the number of whole rows that fit the viewport, and at least one.
      MoveSelection(-std::max(1, viewport()->height() / m_rowHeight));
      return;
    case Qt::Key_PageDown:
      MoveSelection(std::max(1, viewport()->height() / m_rowHeight));
      return;
    case Qt::Key_Home:
      MoveSelection(-static_cast<int>(m_visibleRows.size()));
      return;
    case Qt::Key_End:
      MoveSelection(static_cast<int>(m_visibleRows.size()));
      return;
    case Qt::Key_Left:
    case Qt::Key_Minus:
      // Left or Minus collapses an expanded row, or otherwise selects the row's parent.
      if (!sel) return;
      if (sel->GetSubItemsCount() > 0 && sel->IsExpanded())
        sel->Expand(false);
      else if (sel->GetParent())
        SetCurSel(sel->GetParent());
      return;
    case Qt::Key_Right:
    case Qt::Key_Plus:
      if (sel && sel->GetSubItemsCount() > 0) sel->Expand(true);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
      if (!sel) return;
      // Enter on a group folds it. On other rows it opens the editor, and on a row with a button
      // but no editor it presses the button.
      if (sel->IsGroup())
        ToggleExpand(sel);
      else if (!EditItem(sel) && sel->IsEnabled() && sel->HasButton() && !sel->HasValueEditor())
        sel->OnClickButton(sel->GetButtonRect().center());  // a button row: Enter presses its button
      return;
    case Qt::Key_F4:
      if (sel && sel->IsList()) EditItem(sel);
      return;
    default:
      break;
  }
  const QString text = event->text();
  // A printable key other than space, pressed without Ctrl or Alt, opens a typed editor and
  // replaces its text with that character, so typing starts a new value. List rows are excluded.
  if (sel && !sel->IsGroup() && sel->IsEnabled() && sel->IsAllowEdit() && !sel->IsList() &&
      sel->HasValueEditor() && !text.isEmpty() && text[0].isPrint() && text[0] != u' ' &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    if (EditItem(sel) && m_edit) m_edit->setText(text);
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

// A tooltip shows the cell's full text only when that text is cut off, meaning its width plus 8
// pixels of margin exceeds the cell. The tooltip is tied to the cell's rect, and the event is
// always consumed.
bool PropertyGridCtrl::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* he = static_cast<QHelpEvent*>(event);
    Area area = Area::None;
    PropertyGridProperty* prop = HitTest(he->pos(), &area);
    QString tip;
    if (prop && area == Area::Name) tip = prop->GetName();
    if (prop && area == Area::Value) tip = prop->FormatProperty();
    // Only a text that does not fit its cell needs a tip.
    const QRect cell = area == Area::Name ? (prop ? prop->GetNameRect() : QRect()) : (prop ? prop->GetValueRect() : QRect());
    if (!tip.isEmpty() && fontMetrics().horizontalAdvance(tip) + 8 > cell.width())
      QToolTip::showText(he->globalPos(), tip, viewport(), cell);
    else
      QToolTip::hideText();
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void PropertyGridCtrl::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Keyboard focus with nothing selected selects the first shown row; a mouse press picks its own
  // row instead.
  if (!m_sel && !m_visibleRows.empty() && event->reason() != Qt::MouseFocusReason) m_sel = m_visibleRows.front();
  viewport()->update();
}

void PropertyGridCtrl::focusOutEvent(QFocusEvent* event) {
  // Repaints so the selection switches between the active and muted colors.
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}
