// SPDX-License-Identifier: MIT
// The kinds of control that Qt does not have ready-made in the form the
// window needs: a push button whose caption wraps onto further lines, a label
// whose characters stand at given advances, a label whose caption is a value
// that screen readers read beside its name, and a list of text lines that
// takes one more line, or one less, in constant time however long it is.
#ifndef OPGRID_WINDOW_QT_CONTROLS_H
#define OPGRID_WINDOW_QT_CONTROLS_H

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <vector>

namespace opgrid::window {

// A push button that breaks its caption at blanks onto as many lines as its
// box holds, centred, as the classic command buttons do. text() stays the
// caption as given.
class WrappingButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent *event) override;
};

// A label that draws each character of its one-line caption at its own
// advance (pixels), so that runs of blanks can be widened or narrowed. text()
// stays the caption as given; without advances it draws as a QLabel.
class SpacedLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  void SetAdvances(std::vector<int> advances);

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  std::vector<int> advances_;
};

// A label whose caption is a value, such as the board's outputs: with an
// accessible name, screen readers still get the caption, as the label's text
// (a named QLabel gives them its name only).
class ValueLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ValueLabel(QWidget *parent = nullptr);

  // Shows `value`, and tells screen readers that the text changed.
  void SetValue(const QString &value);
};

// The option buttons of a frame are one stop of the Tab key, the marked one,
// as the system's own are: `option` takes the Tab key's focus while marked.
void TabStopWhileMarked(QRadioButton *option);

// A round light, lit or dark, in the colours of the simulation's layout. Its
// caption is not drawn; screen readers read it as a label's.
class Lamp : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  void SetLit(bool lit);
  bool Lit() const { return lit_; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  bool lit_ = false;
};

// The lines shown by a LineList.
class LineListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role) const override;

  void Append(QString line);
  void RemoveLast();
  void Clear();

 private:
  std::vector<QString> lines_;
};

// A list of text lines of one height each, single selection; screen readers
// see it as a list whose items are its lines. Unlike
// QListView, which lays out all its rows again whenever one is added, it
// places row i at i times the row height, so adding, removing and scrolling to
// a line cost the same at 10 lines and at 32,000.
class LineList : public QAbstractItemView {
  Q_OBJECT

 public:
  explicit LineList(QWidget *parent = nullptr);

  LineListModel &Lines() { return lines_; }
  int count() const { return lines_.rowCount(); }
  QString LineAt(int row) const;
  // The first row shown at the top of the box.
  int TopRow() const;
  // The rows that fit into the box as a whole.
  int VisibleRows() const;
  int RowHeight() const;

  QRect visualRect(const QModelIndex &index) const override;
  void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint &point) const override;

 protected:
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex &index) const override;
  void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection &selection) const override;
  void paintEvent(QPaintEvent *event) override;
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  void rowsInserted(const QModelIndex &parent, int start, int end) override;
  void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
  void changeEvent(QEvent *event) override;
  void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

 private:
  void RowsChanged();
  int RowAt(int y) const;

  LineListModel lines_;
  int rowHeight_ = 1;
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_QT_CONTROLS_H
