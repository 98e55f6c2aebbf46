// The rendered window against the fixed layout: every control with its kind,
// caption, font, geometry in pixels and visibility at start, the grid and its
// empty cells, and captions that fit their boxes under the Fusion style.
// The expected values are written out here on their own, in pixels at 15
// twips per pixel.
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

#include "editor/instruction_catalogue.h"
#include "editor/program_listing.h"
#include "window/controls.h"
#include "window/form1.h"
#include "window/toolkit.h"

using opgrid::editor::ProgramListing;
using opgrid::window::Form1;

namespace {

// The kind picks the Qt class that controlsAsLaidOut casts the widget to and the properties it
// compares, so a new kind needs a case of its own there.
enum class Kind { Label, Button, List, Text, MultiLineText, Frame, Option, Line };

// Zero cannot be a real pixel size, so it serves as a marker: controlsAsLaidOut then expects
// kStandardPixels and leaves out the check that the control asks for "MS Sans Serif" itself.
constexpr int kStandard = 0;  // the window's standard font, not bold

// One row of the control table. Position is relative to the parent widget, so the options count
// from the corner of Frame1 and the others from the window's client area. The caption is UTF-8,
// and nullptr marks a kind whose case compares no text.
struct Expected {
  const char *name;
  Kind kind;
  int x, y, width, height;
  const char *caption;
  int fontPixels;  // kStandard: the window's standard font
  bool bold;
  bool visible;
};

// Label22: two blanks, then 1 to 9 and A to E separated by runs of 10, 8, 11,
// 10, 11, 9, 10, 11, 10, 10, 10, 11 and 9 blanks.
const char kColumnDigits[] =
    "  1          2        3           4          5           6         7          8           9          A"
    "          B          C           D         E";

// Pixels are twips divided by 15: Line1, 120 twips from the left and 11880 wide, stands here as 8
// and 792. Its height of 0 twips is expected as 1 pixel. Each name must be the widget's object
// name, as it is both the search key and the name of the test row.
const Expected kControls[] = {
    {"Label22", Kind::Label, 160, 0, 641, 17, kColumnDigits, 11, true, true},
    {"Label1", Kind::Label, 160, 16, 33, 17, "Port=", 11, true, true},
    {"Label2", Kind::Label, 208, 16, 33, 17, "Wait", 11, true, true},
    {"Label3", Kind::Label, 248, 16, 33, 17, "Jmp -", 11, true, true},
    {"Label4", Kind::Label, 296, 16, 33, 17, "A =", 11, true, true},
    {"Label5", Kind::Label, 344, 16, 41, 17, "= A", 11, true, true},
    {"Label6", Kind::Label, 392, 16, 33, 17, "A =", 11, true, true},
    {"Label18", Kind::Label, 440, 16, 25, 17, "A=", 11, true, true},
    {"Label8", Kind::Label, 488, 16, 33, 17, "Page", 11, true, true},
    {"Label9", Kind::Label, 536, 16, 33, 17, "Jmp", 11, true, true},
    {"Label12", Kind::Label, 584, 16, 40, 25, "C *", 11, true, true},
    {"Label13", Kind::Label, 640, 16, 33, 17, "D *", 11, true, true},
    {"Label14", Kind::Label, 680, 16, 41, 25, "Skip if", 11, true, true},
    {"Label15", Kind::Label, 728, 16, 25, 17, "Call", 11, true, true},
    {"Label17", Kind::Label, 776, 16, 25, 17, "Ret", 11, true, true},
    {"List1", Kind::List, 8, 40, 137, 372, nullptr, 13, false, true},
    {"List2", Kind::List, 48, 32, 49, 381, nullptr, kStandard, false, false},
    {"Text3", Kind::MultiLineText, 0, 48, 129, 377, "", kStandard, false, false},
    {"Label20", Kind::Label, 376, 320, 89, 33, "Für HT46F47 mit YKV-Firmware:", kStandard, false, true},
    {"Command195", Kind::Button, 344, 360, 137, 41, "FF an 1. und2. Adresse schreiben", kStandard, false, true},
    {"Line1", Kind::Line, 8, 432, 792, 1, nullptr, kStandard, false, true},
    {"Command115", Kind::Button, 8, 440, 73, 33, "Zeile löschen", kStandard, false, true},
    {"Command114", Kind::Button, 88, 440, 65, 33, "Neues Programm", kStandard, false, true},
    {"Frame1", Kind::Frame, 8, 472, 169, 73, "Anzeige", kStandard, false, true},
    {"Option1", Kind::Option, 8, 16, 73, 17, "Programm", kStandard, false, true},
    {"Option2", Kind::Option, 88, 16, 73, 17, "YKV-Bytes", kStandard, false, true},
    {"Option3", Kind::Option, 24, 40, 105, 17, "Text des Listings", kStandard, false, true},
    {"Label7", Kind::Label, 232, 448, 265, 25, "YKV-PROGRAMMIERHILFE 2", 18, false, true},
    {"Label19", Kind::Label, 520, 440, 241, 17, "PROGRAMMIERUNG DES YKV-CONTROLLERS", kStandard, false, true},
    {"Label16", Kind::Label, 504, 464, 73, 25, "     Page für YKV-Progamm", kStandard, false, true},
    {"Text4", Kind::Text, 584, 472, 17, 19, "0", kStandard, false, true},
    {"Command197", Kind::Button, 616, 464, 65, 25, "auswählen", kStandard, false, true},
    {"Label23", Kind::Label, 688, 464, 41, 25, "YKV:", 16, true, true},
    {"Command190", Kind::Button, 736, 464, 65, 25, "YKV-Prog", kStandard, false, true},
    {"Command188", Kind::Button, 512, 496, 65, 25, "Open", kStandard, false, true},
    {"Command90", Kind::Button, 616, 496, 65, 25, "S2", kStandard, false, true},
    {"Label21", Kind::Label, 696, 496, 25, 25, "0", 18, true, true},
    {"Command89", Kind::Button, 736, 496, 65, 25, "RESET", kStandard, false, true},
    {"Command189", Kind::Button, 512, 528, 65, 25, "Close", kStandard, false, true},
    {"Label10", Kind::Label, 592, 536, 41, 17, "COM", kStandard, false, true},
    {"Text2", Kind::Text, 648, 528, 25, 25, "1", kStandard, false, true},
    {"Label11", Kind::Label, 696, 536, 65, 17, "geschlossen", kStandard, false, true},
};

// Stands in for kStandard and is also the size expected of every grid button.
constexpr int kStandardPixels = 10;
// Compared with what QFontInfo reports, that is with the font actually found on the machine and
// not with the family a widget asks for.
const char kResolvedFamily[] = "Liberation Sans";

// Grid columns by command nibble: left edge and width in pixels (columns A
// and B are one pixel wider from row 3 on).
struct Column {
  // Pixels from the left of the client area. The width is the rounded right edge less the rounded
  // left edge: column 2 runs from 3000 to 3650 twips, which gives 200 to 243 and so 43 pixels.
  int left;
  int width;
  int widthFromRow3;
};
// Indexed directly by the command nibble 1 to 0xE; the empty first element fills index 0, which no
// test asks for.
const Column kColumns[15] = {{},          {152, 40, 40}, {200, 43, 43}, {248, 40, 40}, {296, 40, 40},
                             {344, 42, 42}, {392, 42, 42}, {440, 42, 42}, {488, 40, 40}, {536, 40, 40},
                             {584, 40, 41}, {632, 40, 41}, {680, 49, 49}, {736, 33, 33}, {776, 33, 33}};

// Rows are 24 pixels apart but 25 high, so each overlaps the next by one pixel. Cell (0xA, 3) is
// at 584, 40 + 24 * 3 = 112 and is 41 by 25, while the same column in row 2 is 40 wide. The column
// must lie in 1 to 0xE.
QRect CellRect(int column, int row) {
  const Column &c = kColumns[column];
  return {c.left, 40 + 24 * row, row >= 3 ? c.widthFromRow3 : c.width, 25};
}

// Cells that show no button: (column, first row, last row).
struct EmptyCells {
  int column;
  int firstRow;
  int lastRow;
};
// Without 0x5A these ranges cover 42 of the 14 * 16 = 224 cells, which leaves the 182 buttons that
// gridButtonsInTheirCells counts. Change the ranges and that count together.
const EmptyCells kEmptyCells[] = {
    {5, 0, 0},   {6, 0, 0},     {7, 0, 0},     {0xC, 0, 0},   {5, 0xB, 0xF}, {6, 0xB, 0xF},
    {7, 0xB, 0xF}, {8, 8, 0xF}, {0xE, 1, 0xF}, {5, 0xA, 0xA},  // 0x5A: exists, hidden
};

// Builds the object name from the byte in two upper-case hex digits: 0x5A gives "Grid5A". Upper
// case and padding apply to the number before it is joined, so the prefix keeps its spelling.
QString GridName(int value) {
  return QStringLiteral("Grid") + QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// Rows of the image inside `area` that hold dark, text-like pixels, grouped
// into bands of neighbouring rows.
int TextBands(const QImage &image, const QRect &area) {
  int bands = 0;
  bool inBand = false;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    bool ink = false;
    // A row counts as inked at its first pixel with a grey value below 100 of 255, so backgrounds
    // and the pale edges of smoothed glyphs do not count.
    for (int x = area.left(); x <= area.right() && !ink; ++x) ink = qGray(image.pixel(x, y)) < 100;
    // Only the change from an empty row to an inked one starts a band: rows inked as 0 1 1 0 1
    // give two bands.
    if (ink && !inBand) ++bands;
    inBand = ink;
  }
  return bands;
}

// Horizontal spans [first, last] of columns with dark pixels in `area`.
std::vector<std::pair<int, int>> InkSpans(const QImage &image, const QRect &area) {
  // Works like TextBands turned by a quarter: each column is scanned from the top until a dark
  // pixel is found. Dark columns 4, 5, 6 and 9 give the spans {4, 6} and {9, 9}, in order from
  // left to right.
  std::vector<std::pair<int, int>> spans;
  bool inSpan = false;
  for (int x = area.left(); x <= area.right(); ++x) {
    bool ink = false;
    for (int y = area.top(); y <= area.bottom() && !ink; ++y) ink = qGray(image.pixel(x, y)) < 100;
    if (ink && !inSpan) spans.push_back({x, x});
    // Extends the span that the line above has just opened or that is still open, so there is an
    // element at the back whenever this runs.
    if (ink) spans.back().second = x;
    inSpan = ink;
  }
  return spans;
}

}  // namespace

// All tests share one shown window, built over an empty program in initTestCase. Qt Test runs the
// private slots in the order of their declaration, so a test must leave the window as it found it:
// a click on a grid button, for example, could break the later checks that expect the start state.
// The expected values come from the tables above, the actual ones from the live widgets and from
// images grabbed off them.
class Form1LayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void windowCaptionSizeAndPlace();
  // Qt Test finds this by the suffix _data and runs it first; controlsAsLaidOut then runs once for
  // each row it adds.
  void controlsAsLaidOut_data();
  void controlsAsLaidOut();
  void substituteFontIsResolved();
  void gridButtonsInTheirCells();
  void emptyGridCells();
  void lineDrawnInTheWorkspaceColour();
  void columnDigitsStandAboveTheirColumns();
  void noCaptionIsClipped();
  void wideCaptionsWrapOntoFurtherLines();
  void resizingMovesNothing();

 private:
  // Searches the whole widget tree by object name, so it also finds the options inside Frame1.
  // Returns nullptr when there is no such widget.
  QWidget *Find(const char *name) const;

  // Declared before the form that is built on it, so that it is destroyed after the form even if
  // cleanupTestCase does not run.
  std::unique_ptr<ProgramListing> listing_;
  std::unique_ptr<Form1> form_;
};

void Form1LayoutTest::initTestCase() {
  // Must come before the first widget is made, since it sets the font substitution, style and
  // default font that the window is measured with.
  opgrid::window::PrepareToolkit();
  listing_ = std::make_unique<ProgramListing>();
  form_ = std::make_unique<Form1>(*listing_);
  // The window has to be shown, because isVisible() is false for every child of a hidden window
  // and the visibility column could not be checked.
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

// The form goes first, because it was built on the listing.
void Form1LayoutTest::cleanupTestCase() {
  form_.reset();
  listing_.reset();
}

QWidget *Form1LayoutTest::Find(const char *name) const { return form_->findChild<QWidget *>(QString::fromUtf8(name)); }

void Form1LayoutTest::windowCaptionSizeAndPlace() {
  QCOMPARE(form_->windowTitle(), QStringLiteral("YKV-PROGRAMMIERHILFE 2"));
  QCOMPARE(form_->size(), QSize(809, 556));
  // Equal minimum and maximum sizes are what fixes the window's size; resizingMovesNothing depends
  // on this pair.
  QCOMPARE(form_->minimumSize(), QSize(809, 556));
  QCOMPARE(form_->maximumSize(), QSize(809, 556));
  QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
  // Centred on the available area, but never with its top left off screen.
  const QRect available = form_->screen()->availableGeometry();
  // On an area 800 pixels wide starting at 0, centring gives (800 - 809) / 2 = -4, and the maximum
  // brings the window back to 0. On one 1920 wide it stands at 555.
  QCOMPARE(form_->x(), std::max(available.left(), available.left() + (available.width() - 809) / 2));
  QCOMPARE(form_->y(), std::max(available.top(), available.top() + (available.height() - 556) / 2));
}

void Form1LayoutTest::controlsAsLaidOut_data() {
  QTest::addColumn<int>("row");
  // The row passes just an index into kControls, as a plain int needs no registration as a Qt
  // type. Naming the row after the control makes a failure say which control it was.
  for (int i = 0; i < int(std::size(kControls)); ++i) QTest::newRow(kControls[i].name) << i;
}

void Form1LayoutTest::controlsAsLaidOut() {
  QFETCH(int, row);
  const Expected &expected = kControls[row];
  QWidget *widget = Find(expected.name);
  QVERIFY(widget != nullptr);

  const QString caption = expected.caption ? QString::fromUtf8(expected.caption) : QString();
  switch (expected.kind) {
    case Kind::Label: {
      auto *label = qobject_cast<QLabel *>(widget);
      QVERIFY(label != nullptr);
      QCOMPARE(label->text(), caption);
      // Plain text is demanded so that a caption is never read as markup, where runs of blanks
      // such as those in Label22 and Label16 would collapse.
      QCOMPARE(label->textFormat(), Qt::PlainText);
      break;
    }
    case Kind::Button: {
      auto *button = qobject_cast<QPushButton *>(widget);
      QVERIFY(button != nullptr);
      QCOMPARE(button->text(), caption);
      break;
    }
    case Kind::List: {
      auto *list = qobject_cast<QAbstractItemView *>(widget);
      QVERIFY(list != nullptr);
      QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
      // Holds as long as the shared listing is empty, so no earlier test may enter an instruction.
      QCOMPARE(list->model()->rowCount(), 0);
      break;
    }
    case Kind::Text: {
      auto *text = qobject_cast<QLineEdit *>(widget);
      QVERIFY(text != nullptr);
      QCOMPARE(text->text(), caption);
      QVERIFY(!text->isReadOnly());
      break;
    }
    case Kind::MultiLineText: {
      auto *text = qobject_cast<QPlainTextEdit *>(widget);
      QVERIFY(text != nullptr);
      QCOMPARE(text->toPlainText(), caption);
      QVERIFY(!text->isReadOnly());
      QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
      break;
    }
    case Kind::Frame: {
      auto *frame = qobject_cast<QGroupBox *>(widget);
      QVERIFY(frame != nullptr);
      QCOMPARE(frame->title(), caption);
      break;
    }
    case Kind::Option: {
      auto *option = qobject_cast<QRadioButton *>(widget);
      QVERIFY(option != nullptr);
      QCOMPARE(option->text(), caption);
      // The parent matters for the geometry check below: Option1 at 8, 16 in Frame1 is at 16, 488
      // in the window.
      QCOMPARE(option->parentWidget(), Find("Frame1"));
      QCOMPARE(option->isChecked(), QByteArray(expected.name) == "Option1");
      break;
    }
    case Kind::Line:
      // Compares the exact class name, since QLabel and the item views inherit from QFrame and
      // would pass a cast to it as well.
      QCOMPARE(QByteArray(widget->metaObject()->className()), QByteArray("QFrame"));
      break;
  }
  if (expected.kind != Kind::Option) QCOMPARE(widget->parentWidget(), form_.get());

  QCOMPARE(widget->geometry(), QRect(expected.x, expected.y, expected.width, expected.height));
  QCOMPARE(widget->isVisible(), expected.visible);

  // QFontInfo describes the font that was matched, whereas widget->font() holds the request. A
  // control with its own font must therefore request "MS Sans Serif" and still resolve to the
  // substitute.
  const QFontInfo font(widget->font());
  QCOMPARE(font.family(), QString::fromLatin1(kResolvedFamily));
  QCOMPARE(font.pixelSize(), expected.fontPixels == kStandard ? kStandardPixels : expected.fontPixels);
  QCOMPARE(font.bold(), expected.bold);
  if (expected.fontPixels != kStandard) QCOMPARE(widget->font().family(), QStringLiteral("MS Sans Serif"));
}

void Form1LayoutTest::substituteFontIsResolved() {
  // Without the font package fontconfig falls back to another family, whose
  // wider glyphs no longer fit the captions.
  QFont requested(QStringLiteral("MS Sans Serif"));
  requested.setPixelSize(11);
  QCOMPARE(QFontInfo(requested).family(), QString::fromLatin1(kResolvedFamily));
  QCOMPARE(QFontInfo(opgrid::window::StandardFont()).family(), QString::fromLatin1(kResolvedFamily));
}

void Form1LayoutTest::gridButtonsInTheirCells() {
  int visible = 0;
  int buttons = 0;
  for (int column = 1; column <= 0xE; ++column) {
    for (int row = 0; row <= 0xF; ++row) {
      const opgrid::editor::CatalogueEntry *entry = opgrid::editor::FindCatalogueEntry(column, row);
      // The catalogue has no entry for an empty cell. Skipping it here is balanced by the totals
      // below, which would show a missing entry.
      if (entry == nullptr) continue;
      const QString name = GridName(entry->value);
      auto *button = form_->findChild<QPushButton *>(name);
      QVERIFY2(button != nullptr, qPrintable(name));
      QCOMPARE(button->parentWidget(), form_.get());
      QCOMPARE(button->geometry(), CellRect(column, row));
      // The caption is passed with its length, so it need not end in a zero byte.
      QCOMPARE(button->text(), QString::fromUtf8(entry->caption.data(), qsizetype(entry->caption.size())));
      QCOMPARE(QFontInfo(button->font()).pixelSize(), kStandardPixels);
      QCOMPARE(button->isVisible(), entry->value != 0x5A);
      ++buttons;
      visible += button->isVisible() ? 1 : 0;
    }
  }
  // 224 cells less 42 empty ones; the button for 0x5A exists but is hidden, hence one less
  // visible.
  QCOMPARE(buttons, 182);
  QCOMPARE(visible, 181);
  // QRect::right() is left + width - 1, so one is added: 776 + 33 = 809, flush with the window's
  // right edge.
  QCOMPARE(form_->findChild<QPushButton *>(QStringLiteral("GridE0"))->geometry().right() + 1, form_->width());
}

void Form1LayoutTest::emptyGridCells() {
  for (const EmptyCells &cells : kEmptyCells) {
    for (int row = cells.firstRow; row <= cells.lastRow; ++row) {
      const QRect cell = CellRect(cells.column, row);
      // childAt() passes over hidden widgets, so the cell of 0x5A counts as empty. Other controls
      // may well be found here, as Label20 and Command195 lie over the empty cells of columns 5 to
      // 7; just a grid button is a failure.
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
  // If both colours were the same, the comparisons below could not tell the line from the
  // background.
  QVERIFY(workspace != form_->palette().color(QPalette::Window).rgb());
  // The line covers x from 8 to 799, as 8 + 792 = 800 is the first pixel past it. The pixels
  // above, below and to the right then show that it is one pixel thick and ends there.
  for (const int x : {8, 400, 799}) QCOMPARE(image.pixel(x, 432), workspace);
  QVERIFY(image.pixel(400, 431) != workspace);
  QVERIFY(image.pixel(400, 433) != workspace);
  QVERIFY(image.pixel(800, 432) != workspace);
}

void Form1LayoutTest::columnDigitsStandAboveTheirColumns() {
  auto *label = qobject_cast<QLabel *>(Find("Label22"));
  QVERIFY(label != nullptr);
  // 132 blanks and 14 digits.
  QCOMPARE(label->text().size(), 146);
  const QImage image = label->grab().toImage();
  const auto digits = InkSpans(image, image.rect());
  // One span per digit requires at least one empty column between neighbours and none inside a
  // glyph. The count also guards the indexing in the loop.
  QCOMPARE(int(digits.size()), 14);
  for (int column = 1; column <= 0xE; ++column) {
    const auto [first, last] = digits[std::size_t(column - 1)];
    const Column &c = kColumns[column];
    // Spans are relative to the label's own image, so the label's position is added to compare
    // them with the columns, which are in window coordinates.
    const int left = label->x() + first;
    const int right = label->x() + last;
    const QString where = QStringLiteral("digit %1 at %2..%3, column %4..%5")
                              .arg(column, 0, 16)
                              .arg(left)
                              .arg(right)
                              .arg(c.left)
                              .arg(c.left + c.width - 1);
    QVERIFY2(left >= c.left && right < c.left + c.width, qPrintable(where));
    // Not merely inside: near the middle of the column.
    QVERIFY2(std::abs((left + right) / 2.0 - (c.left + c.width / 2.0)) <= 8.0, qPrintable(where));
  }
}

void Form1LayoutTest::noCaptionIsClipped() {
  QStringList clipped;
  QStyle *style = form_->style();
  const auto check = [&](QWidget *widget, const QString &text, const QRect &box, int flags) {
    const QFontMetrics metrics(widget->font());
    // The text is laid out in the box's width but with height to spare, so the result is what the
    // caption needs and not what it was given. Without word wrap a long caption shows up as too
    // wide, with it as too high.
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
  // The search also returns widgets that Qt makes for itself, such as viewports and scroll bars;
  // those match no branch and are not counted.
  for (QWidget *widget : form_->findChildren<QWidget *>()) {
    if (auto *label = qobject_cast<QLabel *>(widget)) {
      check(label, label->text(), label->contentsRect(), label->wordWrap() ? Qt::TextWordWrap : 0);
    } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
      QStyleOptionButton option;
      option.initFrom(button);
      option.rect = button->rect();
      option.text = button->text();
      // The style says how much of the button is left for its content once the bevel is taken off,
      // which is why the result holds for Fusion and the style is checked elsewhere.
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
      // Whatever part of the title's area lies outside the frame cannot be drawn, so it does not
      // count as room.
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
  // Makes sure that no control slipped past the casts unmeasured. Text3 is a QPlainTextEdit and
  // not among the two text boxes; the hidden Grid5A is among the 182. A control added to the
  // window changes this sum.
  QCOMPARE(checked, 182 + 9 + 23 + 3 + 1 + 2);  // grid, other buttons, labels, options, frame, text boxes
  // Failures are gathered first, so that one run names every clipped caption.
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
    // A caption that fits on one line proves nothing about wrapping and is passed over.
    if (QFontMetrics(widget->font()).horizontalAdvance(text) <= contents.width()) continue;
    ++wide;
    // Inside the bevel, where only the caption is dark.
    const QImage image = widget->grab().toImage();
    QVERIFY2(TextBands(image, contents.adjusted(1, 1, -1, -1)) >= 2, qPrintable(widget->objectName()));
  }
  // Keeps the test from passing without having looked at any wrapped caption.
  QVERIFY(wide >= 3);  // "FF an 1. und2. Adresse schreiben", Label20, Label16 at least
}

void Form1LayoutTest::resizingMovesNothing() {
  QWidget *list = Find("List1");
  const QRect before = list->geometry();
  // The request goes beyond the maximum size, so Qt clamps it; the events are then processed so
  // that any layout work would have happened before the comparison.
  form_->resize(1200, 900);
  QCoreApplication::processEvents();
  QCOMPARE(form_->size(), QSize(809, 556));
  QCOMPARE(list->geometry(), before);
}

// Supplies a main() that creates the QApplication before the test object. The moc file is included
// below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(Form1LayoutTest)
#include "form1_layout_test.moc"
