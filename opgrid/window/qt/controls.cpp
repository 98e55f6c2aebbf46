// SPDX-License-Identifier: MIT
#include "window/qt/controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <utility>

#include "simulator/simulation_layout.h"

namespace opgrid::window {

// Implements the window's own Qt controls: a button with a wrapped caption, a label with given
// character advances, and a list of equally high lines with its model and its interfaces for
// screen readers. Lines change through LineListModel, whose signals make LineList renew its scroll
// range and repaint. Painting, hit testing and scrolling share one rule: the scroll bar's value is
// the top row, and a row's y is its distance from that row times `rowHeight_`. The accessibility
// objects store no text and ask the list each time.
void WrappingButton::paintEvent(QPaintEvent * /*event*/) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  // The style draws the bevel and the focus frame; the caption follows with
  // line breaking, which the style's own button label does not do.
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);
  // The style says where its bevel ends; the caption is wrapped to the width of that rectangle.
  const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  painter.drawItemText(contents, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), caption,
                       QPalette::ButtonText);
}

// Expects one advance in pixels per character. The count is compared at each paint, so text and
// advances can be set in either order.
void SpacedLabel::SetAdvances(std::vector<int> advances) {
  advances_ = std::move(advances);
  update();
}

void SpacedLabel::paintEvent(QPaintEvent *event) {
  const QString caption = text();
  // Applies before the first SetAdvances() on a label with text, or when the text has changed to
  // another length. It also keeps the index into `advances_` in range below.
  if (advances_.size() != static_cast<std::size_t>(caption.size())) {
    QLabel::paintEvent(event);
    return;
  }
  // Opened only after the fallback, because QLabel paints with a painter of its own and a widget
  // can have just one active at a time.
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(foregroundRole()));
  const QRect contents = contentsRect();
  // drawText() takes the baseline and not the top of the text, hence the ascent.
  const int baseline = contents.top() + fontMetrics().ascent();
  int x = contents.left();
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // Blanks only move x. With advances 5, 4, 6 the third character starts 9 pixels from the left.
    if (caption[i] != QLatin1Char(' ')) painter.drawText(x, baseline, QString(caption[i]));
    x += advances_[static_cast<std::size_t>(i)];
  }
}

void TabStopWhileMarked(QRadioButton *option) {
  option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
  QObject::connect(option, &QRadioButton::toggled, option,
                   [option](bool checked) { option->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus); });
}

void Lamp::SetLit(bool lit) {
  if (lit == lit_) return;
  lit_ = lit;
  update();
}

void Lamp::paintEvent(QPaintEvent * /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette().color(QPalette::Shadow), 1));
  painter.setBrush(QColor::fromRgb(lit_ ? simulator::kLampLitColour : simulator::kLampDarkColour));
  painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

// The list is flat. Qt also asks for the children of a line, and any answer but 0 would give lines
// below lines.
int LineListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant LineListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
  return lines_[static_cast<std::size_t>(index.row())];
}

// The change must lie between the begin and end calls, through which views and persistent indexes
// keep up with the model.
void LineListModel::Append(QString line) {
  const int row = rowCount();
  beginInsertRows(QModelIndex(), row, row);
  lines_.push_back(std::move(line));
  endInsertRows();
}

void LineListModel::RemoveLast() {
  // On an empty list the row would be -1 and pop_back() would be undefined.
  if (lines_.empty()) return;
  const int row = rowCount() - 1;
  beginRemoveRows(QModelIndex(), row, row);
  lines_.pop_back();
  endRemoveRows();
}

// Announced as a reset, on which the view drops its selection and current line.
void LineListModel::Clear() {
  beginResetModel();
  lines_.clear();
  endResetModel();
}

namespace {

// One line of a LineList for screen readers.
class LineAccessible final : public QAccessibleInterface {
 public:
  // Stands for a row number and not for a certain text: after lines were removed and others
  // appended, the same object speaks for the line now in that row.
  LineAccessible(LineList *list, int row) : list_(list), row_(row) {}

  // Turns false when the list is destroyed or has shrunk past this row. The text, rectangle and
  // state methods test it before they use the line.
  bool isValid() const override { return !list_.isNull() && row_ < list_->count(); }
  QObject *object() const override { return nullptr; }
  QWindow *window() const override { return list_.isNull() ? nullptr : list_->window()->windowHandle(); }
  QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
  QAccessibleInterface *child(int /*index*/) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface * /*child*/) const override { return -1; }
  QAccessibleInterface *childAt(int /*x*/, int /*y*/) const override { return nullptr; }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name && isValid() ? list_->LineAt(row_) : QString();
  }
  void setText(QAccessible::Text /*kind*/, const QString & /*text*/) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect shown = list_->visualRect(list_->model()->index(row_, 0));
    // visualRect() is relative to the viewport, while accessibility clients work in screen
    // coordinates.
    return {list_->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    const QModelIndex index = list_->model()->index(row_, 0);
    state.selectable = true;
    state.focusable = true;
    state.selected = list_->selectionModel()->isSelected(index);
    state.focused = list_->hasFocus() && list_->currentIndex() == index;
    const int top = list_->TopRow();
    // VisibleRows() counts whole rows: with top row 3 and five visible, rows 3 to 7 are on screen
    // and a row cut off at the bottom is not.
    state.offscreen = row_ < top || row_ >= top + list_->VisibleRows();
    state.invisible = !list_->isVisible();
    return state;
  }

  int Row() const { return row_; }

 private:
  // Becomes null when the list is destroyed, which isValid() checks before it asks for the count.
  QPointer<LineList> list_;
  int row_;
};

// A LineList for screen readers: a list, its lines the items.
class LineListAccessible final : public QAccessibleWidget {
 public:
  explicit LineListAccessible(LineList *list) : QAccessibleWidget(list, QAccessible::List) {}
  // The line interfaces were registered with Qt in child(), so they are given back by id here.
  ~LineListAccessible() override {
    for (const QAccessible::Id id : std::as_const(lines_)) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return List()->count(); }
  QAccessibleInterface *child(int index) const override {
    // Rows past the end may still have an entry in `lines_`; it is withheld here and used again
    // when the list grows.
    if (index < 0 || index >= childCount()) return nullptr;
    // A row gets its interface at the first request and the same one afterwards, so repeated
    // queries do not register new objects.
    if (const auto known = lines_.constFind(index); known != lines_.constEnd()) {
      return QAccessible::accessibleInterface(*known);
    }
    auto *line = new LineAccessible(List(), index);
    lines_.insert(index, QAccessible::registerAccessibleInterface(line));
    return line;
  }
  int indexOfChild(const QAccessibleInterface *child) const override {
    const auto *line = dynamic_cast<const LineAccessible *>(child);
    // Gives -1 for an object of another class, for a line that no longer exists and for a line of
    // another list.
    return line != nullptr && line->isValid() && line->parent() == this ? line->Row() : -1;
  }
  QAccessibleInterface *childAt(int x, int y) const override {
    const QModelIndex index = List()->indexAt(List()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
  }
  QAccessibleInterface *focusChild() const override {
    const QModelIndex current = List()->currentIndex();
    return List()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
  }

 private:
  LineList *List() const { return static_cast<LineList *>(widget()); }

  // Interface ids by row; mutable because the const child() fills it on demand.
  mutable QHash<int, QAccessible::Id> lines_;
};

// Qt offers an object's class name and then those of its base classes; nullptr leaves the request
// to other factories.
QAccessibleInterface *LineListAccessibleFactory(const QString &className, QObject *object) {
  if (className == QLatin1String(LineList::staticMetaObject.className())) {
    if (auto *list = qobject_cast<LineList *>(object)) return new LineListAccessible(list);
  }
  return nullptr;
}

// A ValueLabel for screen readers: its name, and its caption as a text
// without a cursor or selection.
class ValueLabelAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ValueLabelAccessible(ValueLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  void *interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Value ? Caption() : QAccessibleWidget::text(kind);
  }

  void selection(int /*selectionIndex*/, int *startOffset, int *endOffset) const override {
    *startOffset = 0;
    *endOffset = 0;
  }
  int selectionCount() const override { return 0; }
  void addSelection(int /*startOffset*/, int /*endOffset*/) override {}
  void removeSelection(int /*selectionIndex*/) override {}
  void setSelection(int /*selectionIndex*/, int /*startOffset*/, int /*endOffset*/) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int /*position*/) override {}
  QString text(int startOffset, int endOffset) const override {
    return Caption().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Caption().size()); }
  QRect characterRect(int /*offset*/) const override { return rect(); }
  int offsetAtPoint(const QPoint & /*point*/) const override { return 0; }
  void scrollToSubstring(int /*startIndex*/, int /*endIndex*/) override {}
  QString attributes(int /*offset*/, int *startOffset, int *endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
  }

 private:
  QString Caption() const { return static_cast<const QLabel *>(widget())->text(); }
};

QAccessibleInterface *ValueLabelAccessibleFactory(const QString &className, QObject *object) {
  if (className == QLatin1String(ValueLabel::staticMetaObject.className())) {
    if (auto *label = qobject_cast<ValueLabel *>(object)) return new ValueLabelAccessible(label);
  }
  return nullptr;
}

}  // namespace

ValueLabel::ValueLabel(QWidget *parent) : QLabel(parent) {
  static const bool factoryInstalled = (QAccessible::installFactory(&ValueLabelAccessibleFactory), true);
  (void)factoryInstalled;
}

void ValueLabel::SetValue(const QString &value) {
  const QString old = text();
  setText(value);
  if (!QAccessible::isActive() || old == value) return;
  QAccessibleTextUpdateEvent changed(this, 0, old, value);
  QAccessible::updateAccessibility(&changed);
}

LineList::LineList(QWidget *parent) : QAbstractItemView(parent) {
  // A static initialiser runs once, so all lists share one installed factory. The comma expression
  // only supplies a value to store.
  static const bool factoryInstalled = (QAccessible::installFactory(&LineListAccessibleFactory), true);
  (void)factoryInstalled;
  setModel(&lines_);
  setSelectionMode(SingleSelection);
  setSelectionBehavior(SelectRows);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollMode(ScrollPerItem);
  // changeEvent() computes the same sum after a change of font; the two must agree.
  rowHeight_ = fontMetrics().height() + 2;
  // Removals and resets reach RowsChanged() through these signals, sent when the lines are already
  // gone. Insertions come through the rowsInserted() override.
  connect(&lines_, &QAbstractItemModel::rowsRemoved, this, &LineList::RowsChanged);
  connect(&lines_, &QAbstractItemModel::modelReset, this, &LineList::RowsChanged);
}

QString LineList::LineAt(int row) const { return lines_.data(lines_.index(row), Qt::DisplayRole).toString(); }

int LineList::TopRow() const { return verticalScrollBar()->value(); }

// At least 1, so that page moves still move in a viewport lower than one row.
int LineList::VisibleRows() const { return std::max(1, viewport()->height() / rowHeight_); }

int LineList::RowHeight() const { return rowHeight_; }

// The row may lie past the last line, so callers limit it. A negative y needs its own answer
// because integer division rounds towards zero: with rows 15 high, -5 / 15 is 0 and would mean the
// top row.
int LineList::RowAt(int y) const {
  if (y < 0) return -1;
  return TopRow() + y / rowHeight_;
}

// The result is not clipped: rows above the top row get a negative y.
QRect LineList::visualRect(const QModelIndex &index) const {
  if (!index.isValid() || index.model() != &lines_) return {};
  return {0, (index.row() - TopRow()) * rowHeight_, viewport()->width(), rowHeight_};
}

// Works out which row to put at the top. With top row 3 and five visible, EnsureVisible for row 9
// gives 9 - 5 + 1 = 5, while a row already in view changes nothing.
void LineList::scrollTo(const QModelIndex &index, ScrollHint hint) {
  if (!index.isValid()) return;
  const int row = index.row();
  const int top = TopRow();
  const int rows = VisibleRows();
  int newTop = top;
  switch (hint) {
    case EnsureVisible:
      if (row < top) {
        newTop = row;
      } else if (row >= top + rows) {
        newTop = row - rows + 1;
      }
      break;
    case PositionAtTop:
      newTop = row;
      break;
    case PositionAtBottom:
      newTop = row - rows + 1;
      break;
    case PositionAtCenter:
      newTop = row - rows / 2;
      break;
  }
  // setValue() limits the number to the bar's range, so a negative top from centring a line near
  // the start becomes 0.
  verticalScrollBar()->setValue(newTop);
}

QModelIndex LineList::indexAt(const QPoint &point) const {
  const int row = RowAt(point.y());
  if (row < 0 || row >= count() || point.x() < 0 || point.x() >= viewport()->width()) return {};
  return lines_.index(row);
}

QModelIndex LineList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers /*modifiers*/) {
  if (count() == 0) return {};
  const QModelIndex current = currentIndex();
  int row = current.isValid() ? current.row() : -1;
  switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
      row = current.isValid() ? row - 1 : 0;
      break;
    case MoveDown:
    case MoveNext:
      row = row + 1;
      break;
    case MovePageUp:
      row = current.isValid() ? row - VisibleRows() : 0;
      break;
    case MovePageDown:
      row = current.isValid() ? row + VisibleRows() : 0;
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = count() - 1;
      break;
    case MoveLeft:
    case MoveRight:
      break;
  }
  // Moves stop at both ends: a page of five down from row 3 of six lines gives 8, then 5. The
  // clamp also turns the -1 left by Left or Right into 0.
  return lines_.index(std::clamp(row, 0, count() - 1));
}

int LineList::horizontalOffset() const { return 0; }

int LineList::verticalOffset() const { return TopRow() * rowHeight_; }

bool LineList::isIndexHidden(const QModelIndex & /*index*/) const { return false; }

void LineList::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) {
  const QRect rows = rect.normalized();
  // RowAt() gives -1 above the viewport, so the top row takes over; below the last line, the last
  // row does. In an empty list `last` is -1 and the test below applies.
  const int first = std::max(RowAt(rows.top()), TopRow());
  const int last = std::min(RowAt(rows.bottom()), count() - 1);
  if (rows.bottom() < 0 || first > last) {
    // The empty selection still carries `command`, so a command that clears takes effect even
    // where no line is hit.
    selectionModel()->select(QItemSelection(), command);
    return;
  }
  selectionModel()->select(QItemSelection(lines_.index(first), lines_.index(last)), command);
}

QRegion LineList::visualRegionForSelection(const QItemSelection &selection) const {
  QRegion region;
  const int top = TopRow();
  // One row more than the whole ones, so a partly shown row at the bottom is covered too.
  const int bottom = top + VisibleRows();
  for (const QItemSelectionRange &range : selection) {
    const int first = std::max(range.top(), top);
    const int last = std::min(range.bottom(), bottom);
    if (first > last) continue;
    region += QRect(0, (first - top) * rowHeight_, viewport()->width(), (last - first + 1) * rowHeight_);
  }
  return region;
}

void LineList::paintEvent(QPaintEvent *event) {
  QPainter painter(viewport());
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  // Restored for each row, so the selected and focus flags of one row do not carry over to the
  // next.
  const QStyle::State baseState = option.state;
  const int top = TopRow();
  // Only rows touched by the area to repaint are drawn: with rows 15 high, y from 30 to 59 means
  // rows top + 2 and top + 3.
  const int first = std::max(top, top + event->rect().top() / rowHeight_);
  const int last = std::min(count() - 1, top + event->rect().bottom() / rowHeight_);
  const QModelIndex current = currentIndex();
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = lines_.index(row);
    option.rect = QRect(0, (row - top) * rowHeight_, viewport()->width(), rowHeight_);
    option.state = baseState;
    if (selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
    if (hasFocus() && index == current) option.state |= QStyle::State_HasFocus;
    itemDelegateForIndex(index)->paint(&painter, option, index);
  }
}

void LineList::updateGeometries() {
  const int rows = VisibleRows();
  // The largest value is the last useful top row: 20 lines with 5 visible give 15. If all lines
  // fit, the range is 0 to 0 and the bar is not needed.
  verticalScrollBar()->setRange(0, std::max(0, count() - rows));
  verticalScrollBar()->setPageStep(rows);
  verticalScrollBar()->setSingleStep(1);
  QAbstractItemView::updateGeometries();
}

// The distances count rows, not pixels, so they are not used; the repaint places the lines anew
// from TopRow().
void LineList::scrollContentsBy(int /*dx*/, int /*dy*/) { viewport()->update(); }

void LineList::rowsInserted(const QModelIndex &parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  RowsChanged();
}

void LineList::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) {
  // A removed line takes its selection with it. Without this, the view would
  // select a neighbour of a removed current line on its own.
  const QModelIndex current = currentIndex();
  // Has to precede the base class call, which would otherwise pick the neighbour. currentChanged()
  // then receives an invalid index and announces nothing.
  if (current.isValid() && current.row() >= start && current.row() <= end) selectionModel()->clearCurrentIndex();
  QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void LineList::RowsChanged() {
  updateGeometries();
  viewport()->update();
}

void LineList::changeEvent(QEvent *event) {
  if (event->type() == QEvent::FontChange) {
    // Renewed first, because updateGeometries() divides by it through VisibleRows().
    rowHeight_ = fontMetrics().height() + 2;
    updateGeometries();
  }
  QAbstractItemView::changeEvent(event);
}

void LineList::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
  QAbstractItemView::currentChanged(current, previous);
  if (!QAccessible::isActive() || !current.isValid()) return;
  // The line that screen readers read next.
  if (QAccessibleInterface *list = QAccessible::queryAccessibleInterface(this)) {
    // A focus event goes out only while the list has the focus; a line made current at another
    // time is reported as selection alone.
    if (hasFocus()) {
      QAccessibleEvent focus(list->child(current.row()), QAccessible::Focus);
      QAccessible::updateAccessibility(&focus);
    }
    QAccessibleEvent selection(list->child(current.row()), QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
  }
}

}  // namespace opgrid::window
