// SPDX-License-Identifier: MIT
// What only the Qt window shows, beside the rectangles, fonts, captions and
// start-up state that the behaviour suite checks on both renderers
// (window_behaviour_test): the widget behind each kind of control, the
// substitute font, the empty grid cells, the line's colour, the column digits
// over their columns, and captions that fit their boxes under the Fusion
// style.
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QtTest>
#include <memory>
#include <vector>

#include "app_icon.h"
#include "window/layout_table.h"
#include "window/qt/controls.h"
#include "window/qt/qt_window.h"
#include "window/qt/toolkit.h"

using opgrid::window::ControlKind;
using opgrid::window::ControlSpec;
using opgrid::window::Form1;
using opgrid::window::kLayoutDpi;
using opgrid::window::PixelRect;

namespace {

const char kResolvedFamily[] = "Liberation Sans";

// The pixels of the grid cell of command nibble `column`, data nibble `row`.
QRect CellRect(int column, int row) {
  const PixelRect cell =
      opgrid::window::ScaleRect(opgrid::window::GridCellRect(column, row), ControlKind::PushButton, kLayoutDpi);
  return {cell.left, cell.top, cell.width, cell.height};
}

// Cells that show no button: (column, first row, last row).
struct EmptyCells {
  int column;
  int firstRow;
  int lastRow;
};
const EmptyCells kEmptyCells[] = {
    {5, 0, 0},   {6, 0, 0},     {7, 0, 0},     {0xC, 0, 0},   {5, 0xB, 0xF}, {6, 0xB, 0xF},
    {7, 0xB, 0xF}, {8, 8, 0xF}, {0xE, 1, 0xF}, {5, 0xA, 0xA},  // 0x5A: exists, hidden
};

// Rows of the image inside `area` that hold dark, text-like pixels, grouped
// into bands of neighbouring rows.
int TextBands(const QImage &image, const QRect &area) {
  int bands = 0;
  bool inBand = false;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    bool ink = false;
    for (int x = area.left(); x <= area.right() && !ink; ++x) ink = qGray(image.pixel(x, y)) < 100;
    if (ink && !inBand) ++bands;
    inBand = ink;
  }
  return bands;
}

// Horizontal spans [first, last] of columns with dark pixels in `area`.
std::vector<std::pair<int, int>> InkSpans(const QImage &image, const QRect &area) {
  std::vector<std::pair<int, int>> spans;
  bool inSpan = false;
  for (int x = area.left(); x <= area.right(); ++x) {
    bool ink = false;
    for (int y = area.top(); y <= area.bottom() && !ink; ++y) ink = qGray(image.pixel(x, y)) < 100;
    if (ink && !inSpan) spans.push_back({x, x});
    if (ink) spans.back().second = x;
    inSpan = ink;
  }
  return spans;
}

}  // namespace

class Form1LayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void windowCaptionSizeAndPlace();
  void controlsAsLaidOut_data();
  void controlsAsLaidOut();
  void substituteFontIsResolved();
  void emptyGridCells();
  void lineDrawnInTheWorkspaceColour();
  void columnDigitsStandAboveTheirColumns();
  void noCaptionIsClipped();
  void wideCaptionsWrapOntoFurtherLines();
  void resizingMovesNothing();

 private:
  QWidget *Find(const char *name) const;

  std::unique_ptr<opgrid::window::QtWindow> window_;
  Form1 *form_ = nullptr;
};

void Form1LayoutTest::initTestCase() {
  opgrid::window::PrepareToolkit();
  window_ = std::make_unique<opgrid::window::QtWindow>();
  form_ = &window_->Window();
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_));
}

void Form1LayoutTest::cleanupTestCase() {
  form_ = nullptr;
  window_.reset();
}

QWidget *Form1LayoutTest::Find(const char *name) const { return form_->findChild<QWidget *>(QString::fromUtf8(name)); }

void Form1LayoutTest::windowCaptionSizeAndPlace() {
  const QSize client(opgrid::window::ScaleTwips(opgrid::window::kClientWidthTwips, kLayoutDpi),
                     opgrid::window::ScaleTwips(opgrid::window::kClientHeightTwips, kLayoutDpi));
  QCOMPARE(form_->size(), client);
  QCOMPARE(form_->minimumSize(), client);
  QCOMPARE(form_->maximumSize(), client);
  QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
  // The program's own icon, built into it, at every size it comes in.
  const QIcon own = opgrid::AppIcon();
  QVERIFY(!own.availableSizes().isEmpty());
  QCOMPARE(form_->windowIcon().availableSizes(), own.availableSizes());
  QCOMPARE(form_->windowIcon().pixmap(32).toImage(), own.pixmap(32).toImage());
  // Centred on the available area, but never with its top left off screen.
  const QRect available = form_->screen()->availableGeometry();
  QCOMPARE(form_->x(), std::max(available.left(), available.left() + (available.width() - client.width()) / 2));
  QCOMPARE(form_->y(), std::max(available.top(), available.top() + (available.height() - client.height()) / 2));
}

void Form1LayoutTest::controlsAsLaidOut_data() {
  QTest::addColumn<int>("row");
  const auto controls = opgrid::window::FormControls();
  for (int i = 0; i < int(controls.size()); ++i) QTest::newRow(controls[std::size_t(i)].name.data()) << i;
}

void Form1LayoutTest::controlsAsLaidOut() {
  QFETCH(int, row);
  const ControlSpec &expected = opgrid::window::FormControls()[std::size_t(row)];
  QWidget *widget = Find(std::string(expected.name).c_str());
  QVERIFY(widget != nullptr);

  const QString caption = QString::fromUtf8(expected.text.data(), qsizetype(expected.text.size()));
  switch (expected.kind) {
    case ControlKind::Label: {
      auto *label = qobject_cast<QLabel *>(widget);
      QVERIFY(label != nullptr);
      QCOMPARE(label->text(), caption);
      QCOMPARE(label->textFormat(), Qt::PlainText);
      break;
    }
    case ControlKind::PushButton: {
      auto *button = qobject_cast<QPushButton *>(widget);
      QVERIFY(button != nullptr);
      QCOMPARE(button->text(), caption);
      break;
    }
    case ControlKind::ListBox: {
      auto *list = qobject_cast<QAbstractItemView *>(widget);
      QVERIFY(list != nullptr);
      QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
      QCOMPARE(list->model()->rowCount(), 0);
      break;
    }
    case ControlKind::TextBox: {
      auto *text = qobject_cast<QLineEdit *>(widget);
      QVERIFY(text != nullptr);
      QCOMPARE(text->text(), caption);
      QVERIFY(!text->isReadOnly());
      break;
    }
    case ControlKind::MultiLineTextBox: {
      auto *text = qobject_cast<QPlainTextEdit *>(widget);
      QVERIFY(text != nullptr);
      QCOMPARE(text->toPlainText(), caption);
      QVERIFY(!text->isReadOnly());
      QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
      break;
    }
    case ControlKind::Frame: {
      auto *frame = qobject_cast<QGroupBox *>(widget);
      QVERIFY(frame != nullptr);
      QCOMPARE(frame->title(), caption);
      break;
    }
    case ControlKind::OptionButton: {
      auto *option = qobject_cast<QRadioButton *>(widget);
      QVERIFY(option != nullptr);
      QCOMPARE(option->text(), caption);
      QCOMPARE(option->parentWidget(), Find("Frame1"));
      QCOMPARE(option->isChecked(), expected.markedAtStart);
      break;
    }
    case ControlKind::Line:
      QCOMPARE(QByteArray(widget->metaObject()->className()), QByteArray("QFrame"));
      break;
  }
  if (expected.kind != ControlKind::OptionButton) QCOMPARE(widget->parentWidget(), form_);
  // Every font, the substitute included, resolves to the family drawn.
  QCOMPARE(QFontInfo(widget->font()).family(), QString::fromLatin1(kResolvedFamily));
}

void Form1LayoutTest::substituteFontIsResolved() {
  // Without the font package fontconfig falls back to another family, whose
  // wider glyphs no longer fit the captions.
  QFont requested(QStringLiteral("MS Sans Serif"));
  requested.setPixelSize(11);
  QCOMPARE(QFontInfo(requested).family(), QString::fromLatin1(kResolvedFamily));
  QCOMPARE(QFontInfo(opgrid::window::StandardFont()).family(), QString::fromLatin1(kResolvedFamily));
}

void Form1LayoutTest::emptyGridCells() {
  for (const EmptyCells &cells : kEmptyCells) {
    for (int row = cells.firstRow; row <= cells.lastRow; ++row) {
      const QRect cell = CellRect(cells.column, row);
      QWidget *shown = form_->childAt(cell.center());
      const QString what = shown ? shown->objectName() : QStringLiteral("nothing");
      QVERIFY2(!what.startsWith(QStringLiteral("Grid")),
               qPrintable(QStringLiteral("column %1 row %2 shows %3").arg(cells.column).arg(row).arg(what)));
    }
  }
}

void Form1LayoutTest::lineDrawnInTheWorkspaceColour() {
  const QImage image = form_->grab().toImage();
  const QRgb workspace = form_->palette().color(QPalette::Dark).rgb();
  QVERIFY(workspace != form_->palette().color(QPalette::Window).rgb());
  const PixelRect line = opgrid::window::ScaleRect(opgrid::window::FindControl("Line1")->rect, ControlKind::Line,
                                                   kLayoutDpi);
  const int middle = line.left + line.width / 2;
  const int last = line.left + line.width - 1;
  for (const int x : {line.left, middle, last}) QCOMPARE(image.pixel(x, line.top), workspace);
  QVERIFY(image.pixel(middle, line.top - 1) != workspace);
  QVERIFY(image.pixel(middle, line.top + 1) != workspace);
  QVERIFY(image.pixel(last + 1, line.top) != workspace);
}

void Form1LayoutTest::columnDigitsStandAboveTheirColumns() {
  auto *label = qobject_cast<QLabel *>(Find("Label22"));
  QVERIFY(label != nullptr);
  QCOMPARE(label->text().size(), 146);
  const QImage image = label->grab().toImage();
  const auto digits = InkSpans(image, image.rect());
  QCOMPARE(int(digits.size()), 14);
  for (int column = 1; column <= 0xE; ++column) {
    const auto [first, last] = digits[std::size_t(column - 1)];
    // Columns A and B are widest from row 3 on.
    const QRect c = CellRect(column, 3);
    const int left = label->x() + first;
    const int right = label->x() + last;
    const QString where = QStringLiteral("digit %1 at %2..%3, column %4..%5")
                              .arg(column, 0, 16)
                              .arg(left)
                              .arg(right)
                              .arg(c.left())
                              .arg(c.right());
    QVERIFY2(left >= c.left() && right <= c.right(), qPrintable(where));
    // Not merely inside: on the middle of the column, as the one spacing rule
    // puts it (a digit's ink is within a pixel of its advance's centre).
    QVERIFY2(std::abs((left + right) / 2.0 - (c.left() + c.width() / 2.0)) <= 2.0, qPrintable(where));
  }
}

void Form1LayoutTest::noCaptionIsClipped() {
  QStringList clipped;
  QStyle *style = form_->style();
  const auto check = [&](QWidget *widget, const QString &text, const QRect &box, int flags) {
    const QFontMetrics metrics(widget->font());
    const QRect needed = metrics.boundingRect(QRect(box.topLeft(), QSize(box.width(), 10000)), flags, text);
    if (needed.width() > box.width() || needed.height() > box.height()) {
      clipped << QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
                     .arg(widget->objectName(), text)
                     .arg(needed.width())
                     .arg(needed.height())
                     .arg(box.width())
                     .arg(box.height());
    }
  };
  int checked = 0;
  for (QWidget *widget : form_->findChildren<QWidget *>()) {
    if (auto *label = qobject_cast<QLabel *>(widget)) {
      check(label, label->text(), label->contentsRect(), label->wordWrap() ? Qt::TextWordWrap : 0);
    } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
      QStyleOptionButton option;
      option.initFrom(button);
      option.rect = button->rect();
      option.text = button->text();
      const QRect contents = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
      const bool wraps = qobject_cast<opgrid::window::WrappingButton *>(button) != nullptr;
      check(button, button->text(), contents, wraps ? Qt::TextWordWrap : 0);
    } else if (auto *option = qobject_cast<QRadioButton *>(widget)) {
      QStyleOptionButton styleOption;
      styleOption.initFrom(option);
      styleOption.rect = option->rect();
      styleOption.text = option->text();
      check(option, option->text(), style->subElementRect(QStyle::SE_RadioButtonContents, &styleOption, option), 0);
    } else if (auto *frame = qobject_cast<QGroupBox *>(widget)) {
      QStyleOptionGroupBox styleOption;
      styleOption.initFrom(frame);
      styleOption.rect = frame->rect();
      styleOption.text = frame->title();
      styleOption.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
      const QRect title = style->subControlRect(QStyle::CC_GroupBox, &styleOption, QStyle::SC_GroupBoxLabel, frame);
      check(frame, frame->title(), title.intersected(frame->rect()), 0);
    } else if (auto *text = qobject_cast<QLineEdit *>(widget)) {
      // The box's frame and the margins that QLineEdit keeps around its text.
      const int frameWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, text);
      check(text, text->text(), text->rect().adjusted(frameWidth + 2, frameWidth + 1, -frameWidth - 2, -frameWidth - 1),
            0);
    } else {
      continue;
    }
    ++checked;
  }
  QCOMPARE(checked, 182 + 9 + 23 + 3 + 1 + 2);  // grid, other buttons, labels, options, frame, text boxes
  QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

void Form1LayoutTest::wideCaptionsWrapOntoFurtherLines() {
  // Every caption that is too wide for one line of its box is drawn on two
  // or more lines; a control that cut it off would show one line only.
  int wide = 0;
  for (QWidget *widget : form_->findChildren<QWidget *>()) {
    QString text;
    QRect contents;
    if (auto *label = qobject_cast<QLabel *>(widget)) {
      text = label->text();
      contents = label->contentsRect();
    } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
      text = button->text();
      QStyleOptionButton option;
      option.initFrom(button);
      option.rect = button->rect();
      contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    } else {
      continue;
    }
    if (QFontMetrics(widget->font()).horizontalAdvance(text) <= contents.width()) continue;
    ++wide;
    // Inside the bevel, where only the caption is dark.
    const QImage image = widget->grab().toImage();
    QVERIFY2(TextBands(image, contents.adjusted(1, 1, -1, -1)) >= 2, qPrintable(widget->objectName()));
  }
  QVERIFY(wide >= 3);  // "FF an 1. und2. Adresse schreiben", Label20, Label16 at least
}

void Form1LayoutTest::resizingMovesNothing() {
  QWidget *list = Find("List1");
  const QRect before = list->geometry();
  form_->resize(1200, 900);
  QCoreApplication::processEvents();
  QCOMPARE(form_->size(), QSize(809, 556));
  QCOMPARE(list->geometry(), before);
}

QTEST_MAIN(Form1LayoutTest)
#include "form1_layout_test.moc"
