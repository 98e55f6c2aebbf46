/*
 * Puts the window together from the layout table and keeps its controls and the program model in
 * step both ways. A click or edit goes to the model, which reports its changes through the
 * observer methods, and these update the lists, text and selection. They hold a Following guard,
 * so that the controls' change signals do not go round to the model again. Device operations run
 * on the window's thread through CallPanel, which afterwards discards the input that queued up.
 */
#include "window/form1.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextCursor>
#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "window/controls.h"
#include "window/layout_table.h"
#include "window/toolkit.h"

namespace opgrid::window {
namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The listing text breaks its lines with CR LF; a text box keeps LF only.
QString ShownText(std::string_view listingText) {
  QString text = FromUtf8(listingText);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

// The way back from ShownText: "a\nb" becomes "a\r\nb". The input must hold bare LF breaks, as a
// text box gives them; a CR LF would turn into CR CR LF.
std::string ListingTextOf(QString shownText) {
  shownText.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return shownText.toStdString();
}

QFont ToQFont(const FontSpec &spec) {
  QFont font(FromUtf8(spec.family));
  font.setPixelSize(FontPixelSize(spec.hundredthsOfPoint));
  font.setBold(spec.bold);
  return font;
}

void Place(QWidget *widget, const TwipsRect &rect, ControlKind kind) {
  const PixelRect pixels = ToPixels(rect, kind);
  widget->setGeometry(pixels.left, pixels.top, pixels.width, pixels.height);
}

// The new widget belongs to `parent`, which deletes it; the caller sets name, position and font. A
// new kind needs a case here, because BuildControls would dereference the nullptr returned at the
// end.
QWidget *CreateControl(const ControlSpec &spec, QWidget *parent) {
  const QString text = FromUtf8(spec.text);
  switch (spec.kind) {
    case ControlKind::Label: {
      auto *label = new QLabel(parent);
      label->setTextFormat(Qt::PlainText);
      label->setText(text);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap(spec.wrapsCaption);
      return label;
    }
    case ControlKind::PushButton: {
      QPushButton *button = spec.wrapsCaption ? new WrappingButton(text, parent) : new QPushButton(text, parent);
      button->setAutoDefault(false);
      return button;
    }
    case ControlKind::ListBox:
      return new LineList(parent);
    case ControlKind::TextBox:
      return new QLineEdit(text, parent);
    case ControlKind::MultiLineTextBox: {
      auto *box = new QPlainTextEdit(text, parent);
      box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      box->setTabChangesFocus(true);
      return box;
    }
    case ControlKind::Frame:
      return new QGroupBox(text, parent);
    case ControlKind::OptionButton: {
      auto *option = new QRadioButton(text, parent);
      option->setChecked(spec.markedAtStart);
      return option;
    }
    case ControlKind::Line: {
      // Drawn in the colour that the palette gives dark areas such as an
      // empty workspace.
      auto *line = new QFrame(parent);
      line->setFrameShape(QFrame::NoFrame);
      line->setBackgroundRole(QPalette::Dark);
      line->setAutoFillBackground(true);
      return line;
    }
  }
  return nullptr;
}

// Marks the window as following the model for as long as it lives.
class Following {
 public:
  // The earlier value is kept so that guards can nest: an inner one finds true and puts back true,
  // and the flag returns to false when the outer one ends.
  explicit Following(bool &flag) : flag_(flag), previous_(std::exchange(flag, true)) {}
  ~Following() { flag_ = previous_; }
  Following(const Following &) = delete;
  Following &operator=(const Following &) = delete;

 private:
  bool &flag_;
  bool previous_;
};

// While it is installed on the application, the user's clicks, keys and
// wheel turns reach no control; everything else (repaints, a request to close
// the window) is delivered as usual.
class InputSwallower final : public QObject {
 public:
  // A filter on the application object sees events before their receivers do, so this one filter
  // covers all the controls.
  InputSwallower() { QCoreApplication::instance()->installEventFilter(this); }
  ~InputSwallower() override { QCoreApplication::instance()->removeEventFilter(this); }
  InputSwallower(const InputSwallower &) = delete;
  InputSwallower &operator=(const InputSwallower &) = delete;

 protected:
  bool eventFilter(QObject * /*watched*/, QEvent *event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::InputMethod:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

Form1::Form1(editor::ProgramListing &listing, QWidget *parent) : QWidget(parent), listing_(listing) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(FromUtf8(kWindowCaption));
  setFont(StandardFont());
  // Nothing moves or scales: the client area keeps its size.
  setFixedSize(TwipsToPixels(kClientWidthTwips), TwipsToPixels(kClientHeightTwips));

  // Order matters from here on: the lookups need the controls, AlignColumnDigits needs the grid
  // and the label's font, and the model's content is loaded before Connect attaches the change
  // signals.
  BuildControls();
  list1_ = Control<LineList>("List1");
  list2_ = Control<LineList>("List2");
  text3_ = Control<QPlainTextEdit>("Text3");
  text2_ = Control<QLineEdit>("Text2");
  text4_ = Control<QLineEdit>("Text4");
  label11_ = Control<QLabel>("Label11");
  label21_ = Control<QLabel>("Label21");
  AlignColumnDigits();

  FollowModel();
  Connect();
  CentreOnScreen();
}

// The model outlives the window and would otherwise go on calling an observer that is gone.
Form1::~Form1() { listing_.SetObserver(nullptr); }

// Searches nested children too, so names must be unique across the form. A missing name or a wrong
// widget type ends the program through qFatal, so callers use the result unchecked.
template <typename Widget>
Widget *Form1::Control(std::string_view name) const {
  auto *widget = findChild<Widget *>(FromUtf8(name));
  if (widget == nullptr) qFatal("Form1 has no control %.*s of the expected kind", int(name.size()), name.data());
  return widget;
}

void Form1::BuildControls() {
  for (const ControlSpec &spec : FormControls()) {
    // The parent is looked up among the controls built so far, so its row in the table must come
    // before those of its children.
    QWidget *parent = spec.parent.empty() ? this : Control<QWidget>(spec.parent);
    QWidget *control = CreateControl(spec, parent);
    control->setObjectName(FromUtf8(spec.name));
    Place(control, spec.rect, spec.kind);
    if (spec.font) control->setFont(ToQFont(*spec.font));
    if (!spec.visibleAtStart) control->setVisible(false);
    // The grid is made at this point of the table because creation order sets Qt's default tab
    // order and the stacking of siblings.
    if (spec.name == kGridFollows) BuildGrid();
  }
}

void Form1::BuildGrid() {
  for (const GridButtonSpec &spec : GridButtons()) {
    auto *button = new QPushButton(FromUtf8(spec.entry->caption), this);
    button->setObjectName(QString::fromStdString(spec.name));
    button->setAutoDefault(false);
    Place(button, spec.rect, ControlKind::PushButton);
    button->setVisible(spec.visible);
    // The lambda refers to the catalogue entry itself and not to the loop's `spec`, so the entry
    // has to outlive the button.
    const editor::CatalogueEntry &entry = *spec.entry;
    connect(button, &QPushButton::clicked, this, [this, &entry] { InstructionClicked(entry); });
  }
}

void Form1::Connect() {
  using devicelink::DevicePanel;
  using editor::View;
  const std::pair<std::string_view, std::function<void()>> clicks[] = {
      {"Command195", [this] { listing_.AppendFFPair(); }},
      {"Command115", [this] { listing_.DeleteLastInstruction(); }},
      {"Command114", [this] { listing_.NewProgram(); }},
      {"Option1", [this] { listing_.ShowView(View::ListingView); }},
      {"Option2", [this] { listing_.ShowView(View::ByteView); }},
      {"Option3", [this] { listing_.ShowView(View::ListingTextView); }},
      {"Command188", [this] { CallPanel(&DevicePanel::OpenPort); }},
      {"Command189", [this] { CallPanel(&DevicePanel::ClosePort); }},
      {"Command89", [this] { CallPanel(&DevicePanel::PulseReset); }},
      {"Command90", [this] { CallPanel(&DevicePanel::PressS2); }},
      {"Command197", [this] { CallPanel(&DevicePanel::SelectPage); }},
      {"Command190", [this] { CallPanel(&DevicePanel::TransferProgram); }},
  };
  for (const auto &[name, operation] : clicks) {
    connect(Control<QAbstractButton>(name), &QAbstractButton::clicked, this, operation);
  }
  // Unlike `clicked`, these two signals also fire when code changes the control, which is why
  // their handlers check followingModel_.
  connect(list1_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &Form1::ListingSelectionChanged);
  connect(text3_, &QPlainTextEdit::textChanged, this, &Form1::ListingTextEdited);
}

void Form1::AlignColumnDigits() {
  // Label22's caption spaces the command nibbles with runs of blanks that were
  // sized for another font. Qt widens each run of blanks by the font's word
  // spacing, so one spacing is fitted (least squares) that puts the centre of
  // each digit over the centre of its grid column.
  std::array<int, 15> left{};
  std::array<int, 15> right{};
  // Left edges start at the form's width and right edges at 0, so a column's first button replaces
  // both. The command nibble indexes arrays of 15 and must therefore lie within 0 to 14.
  left.fill(width());
  for (const GridButtonSpec &button : GridButtons()) {
    const PixelRect rect = ToPixels(button.rect);
    const std::size_t column = button.entry->commandNibble;
    left[column] = std::min(left[column], rect.left);
    right[column] = std::max(right[column], rect.left + rect.width);
  }

  auto *label = Control<QLabel>("Label22");
  const QFontMetricsF metrics(label->font());
  const QString caption = label->text();
  double x = 0;
  int runs = 0;
  bool inRun = false;
  std::size_t column = 1;
  // A digit with r blank runs before it misses its target by m pixels. The spacing w that makes
  // the sum of (m - w * r)^2 smallest is sum(r * m) / sum(r * r). Runs of 1 and 2 with misses of 3
  // and 8 give (3 + 16) / (1 + 4) = 3.8 pixels.
  double sumRuns = 0;
  double sumMisses = 0;
  for (const QChar character : caption) {
    const double advance = metrics.horizontalAdvance(character);
    if (character == QLatin1Char(' ')) {
      if (!inRun) ++runs;
      inRun = true;
    } else {
      inRun = false;
      // Non-blank characters stand for columns 1, 2, 3 and so on, one character each. Past column
      // 14 they add width but no longer enter the fit.
      if (column < left.size()) {
        // Grid edges are in the form's coordinates while x starts at the label's left edge: edges
        // 100 and 140 with the label at 20 give a target of 100.
        const double target = (left[column] + right[column]) / 2.0 - label->x();
        sumRuns += double(runs) * runs;
        sumMisses += runs * (target - (x + advance / 2));
        ++column;
      }
    }
    x += advance;
  }
  // Without a digit that follows a blank there is nothing to fit, and the division below would be
  // by zero.
  if (sumRuns == 0) return;
  QFont font = label->font();
  font.setWordSpacing(sumMisses / sumRuns);
  label->setFont(font);
}

void Form1::CentreOnScreen() {
  const QScreen *screen = this->screen();
  if (screen == nullptr) return;
  const QRect available = screen->availableGeometry();
  // A window larger than the screen keeps its caption bar on it.
  move(std::max(available.left(), available.left() + (available.width() - width()) / 2),
       std::max(available.top(), available.top() + (available.height() - height()) / 2));
}

void Form1::FollowModel() {
  // The model may already hold a program; show what it holds once, then
  // follow its changes.
  {
    Following following(followingModel_);
    for (int i = 0; i < listing_.AddressCounter(); ++i) {
      list1_->Lines().Append(QString::fromStdString(listing_.ListingLine(i)));
      list2_->Lines().Append(QString::fromStdString(listing_.ByteEntry(i)));
    }
    text3_->setPlainText(ShownText(listing_.ListingText()));
  }
  // The starting state goes through the same observer methods as later changes. The rows must be
  // in place first, since SelectionChanged clears the selection for a line the list does not hold.
  SelectionChanged(listing_.SelectedLine());
  ViewChanged(listing_.VisibleView());
  listing_.SetObserver(this);
}

void Form1::InstructionClicked(const editor::CatalogueEntry &entry) {
  listing_.AppendInstruction(entry.value, entry.codeText, entry.mnemonic, entry.echoToListingText);
}

void Form1::ListingSelectionChanged() {
  if (followingModel_) return;
  const QModelIndexList rows = list1_->selectionModel()->selectedRows();
  // An empty selection is passed on as "no line", not as row 0. Row numbers serve as the model's
  // line numbers.
  listing_.SelectLine(rows.isEmpty() ? std::nullopt : std::optional<int>(rows.first().row()));
}

void Form1::ListingTextEdited() {
  if (followingModel_) return;
  // Hands over the whole text, not the edit. Without the check above, updates coming from the
  // model would be written back to it.
  listing_.SetListingText(ListingTextOf(text3_->toPlainText()));
}

void Form1::CallPanel(void (devicelink::DevicePanel::*operation)()) {
  if (panel_ == nullptr) return;
  (panel_->*operation)();
  // The operation held the window's thread, for seconds when it pressed
  // keys, and the window took no input meanwhile: what the user clicked or
  // typed in that time waits in the queue and is dropped here, so that an
  // impatient second click on "YKV-Prog" does not key the program in again.
  // (A message box shown by the operation runs before this and takes its
  // input as usual.)
  const InputSwallower swallower;
  QCoreApplication::processEvents();
}

void Form1::closeEvent(QCloseEvent *event) {
  // The panel is told while the window and its controls still exist; the close is then accepted in
  // any case.
  if (panel_ != nullptr) panel_->WindowClosing();
  event->accept();
}

// ListingObserver

void Form1::LineAppended(int /*index*/, const std::string &listingLine, const std::string &byteEntry) {
  // Both lists gain their row together, so a row number means the same instruction in either. Rows
  // go at the end, so the index is not needed.
  Following following(followingModel_);
  list1_->Lines().Append(QString::fromStdString(listingLine));
  list2_->Lines().Append(QString::fromStdString(byteEntry));
}

// Removing a selected row makes the list signal a selection change. The guard keeps that from the
// model, which reports its own selection through SelectionChanged.
void Form1::LastLineRemoved(int /*index*/) {
  Following following(followingModel_);
  list1_->Lines().RemoveLast();
  list2_->Lines().RemoveLast();
}

void Form1::AllLinesRemoved() {
  Following following(followingModel_);
  list1_->Lines().Clear();
  list2_->Lines().Clear();
}

void Form1::SelectionChanged(std::optional<int> line) {
  Following following(followingModel_);
  QItemSelectionModel *selection = list1_->selectionModel();
  if (!line || *line < 0 || *line >= list1_->count()) {
    selection->clearSelection();
    return;
  }
  const QModelIndex index = list1_->Lines().index(*line);
  selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  list1_->scrollTo(index);
}

void Form1::ListingTextAppended(std::string_view text) {
  Following following(followingModel_);
  // At the end of what is shown, without the line break that
  // appendPlainText would add.
  QTextCursor cursor(text3_->document());
  // A separate cursor leaves the user's selection alone; inserting through the box's own cursor
  // would replace it.
  cursor.movePosition(QTextCursor::End);
  // Line breaks are converted piece by piece, so a CR LF must not be split between two calls.
  cursor.insertText(ShownText(text));
}

void Form1::ListingTextReplaced(const std::string &text) {
  Following following(followingModel_);
  text3_->setPlainText(ShownText(text));
}

void Form1::ViewChanged(editor::View view) {
  Following following(followingModel_);
  // Hide before showing, so that two views are never visible together.
  QWidget *shown = view == editor::View::ListingView ? static_cast<QWidget *>(list1_)
                   : view == editor::View::ByteView  ? static_cast<QWidget *>(list2_)
                                                     : static_cast<QWidget *>(text3_);
  for (QWidget *box : {static_cast<QWidget *>(list1_), static_cast<QWidget *>(list2_),
                       static_cast<QWidget *>(text3_)}) {
    // Skipping the chosen box keeps a view that is already visible from being hidden and shown
    // again.
    if (box != shown) box->setVisible(false);
  }
  shown->setVisible(true);
}

// DeviceView

std::string Form1::PortNumberText() const { return text2_->text().toLocal8Bit().toStdString(); }

// Returned as typed, in the system's 8-bit encoding, possibly empty; nothing here checks that it
// is a number.
std::string Form1::PageCountText() const { return text4_->text().toLocal8Bit().toStdString(); }

void Form1::SetPortStateCaption(std::string_view caption) { label11_->setText(FromUtf8(caption)); }

void Form1::SetOutputsCaption(std::string_view caption) { label21_->setText(FromUtf8(caption)); }

void Form1::ShowMessage(std::string_view text) {
  QMessageBox box(QMessageBox::NoIcon, FromUtf8(kProgramName), FromUtf8(text), QMessageBox::Ok, this);
  box.exec();
}

bool Form1::Ask(std::string_view question) {
  QMessageBox box(QMessageBox::Question, FromUtf8(kProgramName), FromUtf8(question), QMessageBox::Yes | QMessageBox::No,
                  this);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
  box.button(QMessageBox::No)->setText(QStringLiteral("Nein"));
  // Return then answers no, and so does Escape, as No is the one refusing button. The German
  // captions leave the button values unchanged, so the comparison with Yes still holds.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace opgrid::window
