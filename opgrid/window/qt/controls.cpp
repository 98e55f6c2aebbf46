#include "window/qt/controls.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <utility>

namespace opgrid::window {

void WrappingButton::paintEvent(QPaintEvent * /*event*/) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  // The style draws the bevel and the focus frame; the caption follows with
  // line breaking, which the style's own button label does not do.
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);
  const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  painter.drawItemText(contents, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), caption,
                       QPalette::ButtonText);
}

void SpacedLabel::SetAdvances(std::vector<int> advances) {
  advances_ = std::move(advances);
  update();
}

void SpacedLabel::paintEvent(QPaintEvent *event) {
  const QString caption = text();
  if (advances_.size() != static_cast<std::size_t>(caption.size())) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(foregroundRole()));
  const QRect contents = contentsRect();
  const int baseline = contents.top() + fontMetrics().ascent();
  int x = contents.left();
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] != QLatin1Char(' ')) painter.drawText(x, baseline, QString(caption[i]));
    x += advances_[static_cast<std::size_t>(i)];
  }
}

int LineListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant LineListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
  return lines_[static_cast<std::size_t>(index.row())];
}

void LineListModel::Append(QString line) {
  const int row = rowCount();
  beginInsertRows(QModelIndex(), row, row);
  lines_.push_back(std::move(line));
  endInsertRows();
}

void LineListModel::RemoveLast() {
  if (lines_.empty()) return;
  const int row = rowCount() - 1;
  beginRemoveRows(QModelIndex(), row, row);
  lines_.pop_back();
  endRemoveRows();
}

void LineListModel::Clear() {
  beginResetModel();
  lines_.clear();
  endResetModel();
}

LineList::LineList(QWidget *parent) : QAbstractItemView(parent) {
  setModel(&lines_);
  setSelectionMode(SingleSelection);
  setSelectionBehavior(SelectRows);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollMode(ScrollPerItem);
  rowHeight_ = fontMetrics().height() + 2;
  connect(&lines_, &QAbstractItemModel::rowsRemoved, this, &LineList::RowsChanged);
  connect(&lines_, &QAbstractItemModel::modelReset, this, &LineList::RowsChanged);
}

QString LineList::LineAt(int row) const { return lines_.data(lines_.index(row), Qt::DisplayRole).toString(); }

int LineList::TopRow() const { return verticalScrollBar()->value(); }

int LineList::VisibleRows() const { return std::max(1, viewport()->height() / rowHeight_); }

int LineList::RowHeight() const { return rowHeight_; }

int LineList::RowAt(int y) const {
  if (y < 0) return -1;
  return TopRow() + y / rowHeight_;
}

QRect LineList::visualRect(const QModelIndex &index) const {
  if (!index.isValid() || index.model() != &lines_) return {};
  return {0, (index.row() - TopRow()) * rowHeight_, viewport()->width(), rowHeight_};
}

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
  return lines_.index(std::clamp(row, 0, count() - 1));
}

int LineList::horizontalOffset() const { return 0; }

int LineList::verticalOffset() const { return TopRow() * rowHeight_; }

bool LineList::isIndexHidden(const QModelIndex & /*index*/) const { return false; }

void LineList::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) {
  const QRect rows = rect.normalized();
  const int first = std::max(RowAt(rows.top()), TopRow());
  const int last = std::min(RowAt(rows.bottom()), count() - 1);
  if (rows.bottom() < 0 || first > last) {
    selectionModel()->select(QItemSelection(), command);
    return;
  }
  selectionModel()->select(QItemSelection(lines_.index(first), lines_.index(last)), command);
}

QRegion LineList::visualRegionForSelection(const QItemSelection &selection) const {
  QRegion region;
  const int top = TopRow();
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
  const QStyle::State baseState = option.state;
  const int top = TopRow();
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
  verticalScrollBar()->setRange(0, std::max(0, count() - rows));
  verticalScrollBar()->setPageStep(rows);
  verticalScrollBar()->setSingleStep(1);
  QAbstractItemView::updateGeometries();
}

void LineList::scrollContentsBy(int /*dx*/, int /*dy*/) { viewport()->update(); }

void LineList::rowsInserted(const QModelIndex &parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  RowsChanged();
}

void LineList::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) {
  // A removed line takes its selection with it. Without this, the view would
  // select a neighbour of a removed current line on its own.
  const QModelIndex current = currentIndex();
  if (current.isValid() && current.row() >= start && current.row() <= end) selectionModel()->clearCurrentIndex();
  QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void LineList::RowsChanged() {
  updateGeometries();
  viewport()->update();
}

void LineList::changeEvent(QEvent *event) {
  if (event->type() == QEvent::FontChange) {
    rowHeight_ = fontMetrics().height() + 2;
    updateGeometries();
  }
  QAbstractItemView::changeEvent(event);
}

}  // namespace opgrid::window
