// SPDX-License-Identifier: MIT
#include "window/qt/form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTextCursor>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <utility>

#include "window/layout_table.h"
#include "window/qt/controls.h"
#include "window/qt/progress_dialog.h"
#include "window/qt/toolkit.h"
#include "window/scoped_flag.h"
#ifdef OPGRID_HAVE_APP_ICON
#include "app_icon.h"
#endif

namespace opgrid::window {
namespace {

// The length goes along explicitly because a string_view need not end in a zero byte.
QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The listing text breaks its lines with CR LF; a text box keeps LF only.
QString ShownText(std::string_view listingText) {
  QString text = FromUtf8(listingText);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

// The way back from ShownText: "a\nb" becomes "a\r\nb", encoded as UTF-8. The input must hold bare
// LF, as toPlainText() gives it; a CR LF passed in would come out as CR CR LF.
std::string ListingTextOf(QString shownText) {
  shownText.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return shownText.toStdString();
}

// File names as the system spells them (bytes on Linux) and as Qt shows them.
std::filesystem::path PathOf(const QString &name) { return QFile::encodeName(name).toStdString(); }
// Must stay the exact reverse of PathOf, so that a suggested name shown in a dialog comes back as
// the same bytes. It relies on native() being a byte string, as it is on Linux.
QString NameOf(const std::filesystem::path &path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

// The one local file that a drag carries, or nothing.
std::optional<QString> SingleLocalFile(const QMimeData *data) {
  if (data == nullptr || !data->hasUrls()) return std::nullopt;
  const QList<QUrl> urls = data->urls();
  // A drag of two files is refused as a whole rather than cut to its first, and so is a single
  // link that does not point to a local file.
  if (urls.size() != 1 || !urls.first().isLocalFile()) return std::nullopt;
  return urls.first().toLocalFile();
}

// The size is set in pixels worked out at kLayoutDpi, the same base as the control rectangles, so
// text and boxes keep their proportion whatever resolution the screen reports.
QFont ToQFont(const FontSpec &spec) {
  QFont font(FromUtf8(spec.family));
  font.setPixelSize(ScaleFont(spec.hundredthsOfPoint, kLayoutDpi));
  font.setBold(spec.bold);
  return font;
}

// The rectangle is relative to the widget's parent, so a control inside a frame is placed from the
// frame's corner, not the window's.
void Place(QWidget *widget, const TwipsRect &rect, ControlKind kind) {
  const PixelRect pixels = ScaleRect(rect, kind, kLayoutDpi);
  widget->setGeometry(pixels.left, pixels.top, pixels.width, pixels.height);
}

// Makes the bare widget with its text and behaviour; the parent owns it. Name, place, font,
// visibility and connections are added by BuildControls, which uses the result without a null
// test, so a new ControlKind needs its own case here.
QWidget *CreateControl(const ControlSpec &spec, QWidget *parent) {
  const QString text = FromUtf8(spec.text);
  switch (spec.kind) {
    case ControlKind::Label: {
      // SpaceColumnDigits asks for this one label as a SpacedLabel, and Control ends the program
      // if the type differs.
      auto *label = spec.name == kColumnDigitsLabel ? new SpacedLabel(parent) : new QLabel(parent);
      // Without this QLabel guesses the format, and a caption that looks like markup would be
      // drawn as rich text.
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
      // Tab leaves the box instead of typing a tab character; otherwise the chain built by
      // SetTabOrder would stop here for keyboard users.
      box->setTabChangesFocus(true);
      return box;
    }
    case ControlKind::Frame:
      return new QGroupBox(text, parent);
    case ControlKind::OptionButton: {
      auto *option = new QRadioButton(text, parent);
      // Radio buttons with the same parent exclude each other, so marking one unmarks its
      // neighbours. SetUpKeyboard later reads this mark to choose the Tab stop.
      option->setChecked(spec.markedAtStart);
      return option;
    }
    case ControlKind::Line: {
      // Drawn in the colour that the palette gives dark areas such as an
      // empty workspace.
      auto *line = new QFrame(parent);
      line->setFrameShape(QFrame::NoFrame);
      line->setBackgroundRole(QPalette::Dark);
      // A plain QFrame does not paint its background role by itself; without the fill the line
      // would be invisible.
      line->setAutoFillBackground(true);
      return line;
    }
  }
  return nullptr;
}

// Close, paint and timer events fall to the default and count as no input, which keeps the window
// alive on the desktop while it is blocked. ShortcutOverride is listed beside KeyPress because Qt
// sends it ahead of the key itself.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

// While it is installed on the application, the user's clicks, keys and
// wheel turns reach no control of `window`: they are dropped, not kept for
// later. Other windows (the progress dialog, a message box) take theirs, and
// everything else (repaints, the desktop's requests, a request to close the
// window) is delivered as usual.
class Form1::InputBlocker final : public QObject {
 public:
  // A filter on the application object sees each event before its receiver does. Blocking lasts
  // exactly as long as this object lives, since the destructor takes the filter out again.
  explicit InputBlocker(QWidget *window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }
  ~InputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }
  InputBlocker(const InputBlocker &) = delete;
  InputBlocker &operator=(const InputBlocker &) = delete;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (!IsUserInput(event->type())) return false;
    // window() gives the top-level widget, so a dialog that has the form as its parent still
    // counts as a window of its own and keeps its input.
    if (auto *widget = qobject_cast<QWidget *>(watched)) return widget->window() == window_;
    // Input from the desktop reaches the native QWindow first and is then passed on to a widget;
    // it is stopped at that earlier stage too.
    if (auto *surface = qobject_cast<QWindow *>(watched)) return surface == window_->windowHandle();
    // Other objects, such as a QShortcut, get their events. That is why UseAccessKey asks Busy()
    // itself.
    return false;
  }

 private:
  // Not owned. The form holds the blocker in blocker_ and releases it in its destructor, so the
  // pointer stays valid for the blocker's life.
  QWidget *window_;
};

Form1::Form1(WindowLogic &logic, QWidget *parent) : QWidget(parent), logic_(logic) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(FromUtf8(kWindowCaption));
#ifdef OPGRID_HAVE_APP_ICON
  setWindowIcon(opgrid::AppIcon());
#endif
  setFont(StandardFont());
  // Nothing moves or scales: the client area keeps its size.
  setFixedSize(ScaleTwips(kClientWidthTwips, kLayoutDpi), ScaleTwips(kClientHeightTwips, kLayoutDpi));

  // BuildControls comes first because the steps after it find their widgets through controls_. The
  // form's font is already set by now, so controls without a font of their own inherit it before
  // SpaceColumnDigits measures.
  BuildControls();
  SpaceColumnDigits();
  SetTabOrder();
  SetUpKeyboard();
  NameForScreenReaders();
  CentreOnScreen();
  BuildFileShortcuts();
  setAcceptDrops(true);
  // The logic gets the form as its surface last, when each control it may name exists.
  logic_.SetSurface(this);
  logic_.SetFileDialogs(this);
}

Form1::~Form1() {
  // The dialogs are withdrawn only if they are still this form; another provider set in the
  // meantime stays in place.
  if (logic_.Dialogs() == this) logic_.SetFileDialogs(nullptr);
  logic_.SetSurface(nullptr);
  // Takes out the input filter and restores the cursor if the form goes away in the middle of an
  // operation; does nothing when it is not busy.
  ShowBusy(false);
}

// Finds a control by its table name and checks its type. It does not return null: an unknown name
// or a wrong type ends the program through qFatal, so callers use the result directly. A name that
// is found with the wrong type stops the search at once.
template <typename Widget>
Widget *Form1::Control(std::string_view name) const {
  for (const auto &[known, control] : controls_) {
    if (known != name) continue;
    if (auto *widget = qobject_cast<Widget *>(control)) return widget;
    break;
  }
  qFatal("Form1 has no control %.*s of the expected kind", int(name.size()), name.data());
}

// Goes through the table once, in order. A frame must stand before the controls inside it, because
// the parent is looked up among those already made.
void Form1::BuildControls() {
  for (const ControlSpec &spec : FormControls()) {
    QWidget *parent = spec.parent.empty() ? this : Control<QWidget>(spec.parent);
    QWidget *control = CreateControl(spec, parent);
    control->setObjectName(FromUtf8(spec.name));
    controls_.emplace_back(spec.name, control);
    Place(control, spec.rect, spec.kind);
    // Without a font in the table the control keeps the one it inherits from its parent.
    if (spec.font) control->setFont(ToQFont(*spec.font));
    control->setVisible(spec.visibleAtStart);
    // Connected after text and marks are set, so the starting contents run no command.
    ConnectControl(spec, control);
    // The grid is built in the middle of the table because Qt derives the stacking of siblings and
    // the default focus order from the order of creation.
    if (spec.name == kGridFollows) BuildGrid();
  }
}

void Form1::BuildGrid() {
  for (const GridButtonSpec &spec : GridButtons()) {
    auto *button = new QPushButton(FromUtf8(spec.entry->caption), this);
    button->setObjectName(QString::fromStdString(spec.name));
    controls_.emplace_back(spec.name, button);
    button->setAutoDefault(false);
    Place(button, spec.rect, ControlKind::PushButton);
    button->setVisible(spec.visible);
    // The grid is one stop of the Tab key; the arrow keys move inside it.
    button->setFocusPolicy(Qt::ClickFocus);
    button->installEventFilter(this);
    // Must come after the ClickFocus above: it gives this one button StrongFocus, which makes it
    // the grid's Tab stop at the start.
    if (spec.name == kGridEntry) SetGridEntry(button);
    // The action keeps the pointer to the entry and is copied into the connection, so the entries
    // must live as long as the buttons.
    const Action action{Command::AppendInstruction, spec.entry};
    connect(button, &QPushButton::clicked, this, [this, action] { Perform(action); });
  }
}

void Form1::ConnectControl(const ControlSpec &spec, QWidget *control) {
  if (spec.onClick != Command::None) {
    const Action action{spec.onClick};
    // The cast is not checked: the table may give onClick only to kinds that are made as
    // QAbstractButton, which are push buttons and option buttons.
    connect(static_cast<QAbstractButton *>(control), &QAbstractButton::clicked, this,
            [this, action] { Perform(action); });
  }
  if (auto *list = qobject_cast<LineList *>(control); list != nullptr && spec.onChange == Command::SelectLine) {
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, list] {
      // Apply changes the selection too and so raises this signal. Without the test the logic's
      // own change would come back to it as a choice of the user.
      if (applying_) return;
      const QModelIndexList rows = list->selectionModel()->selectedRows();
      // No selection is sent as an empty optional, which keeps it apart from row 0.
      Perform({Command::SelectLine, nullptr, rows.isEmpty() ? std::nullopt : std::optional<int>(rows.first().row())});
    });
  }
  if (auto *box = qobject_cast<QPlainTextEdit *>(control); box != nullptr && spec.onChange == Command::EditListingText) {
    connect(box, &QPlainTextEdit::textChanged, this, [this, box] {
      // The same guard as for the list: AppendText and SetText also raise textChanged.
      if (applying_) return;
      // The whole text is sent on each edit, with its line breaks turned back to CR LF.
      Perform({Command::EditListingText, nullptr, std::nullopt, ListingTextOf(box->toPlainText())});
    });
  }
  // The boxes of the listing offer the file commands in their context menu;
  // the text box keeps its own commands above them.
  if (auto *list = qobject_cast<LineList *>(control)) {
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position is given in the viewport's coordinates, so the viewport does
    // the mapping; the outer widget would be off by its frame.
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint &at) { ShowFileMenu(nullptr, list->viewport()->mapToGlobal(at)); });
  }
  if (auto *box = qobject_cast<QPlainTextEdit *>(control)) {
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this, [this, box](const QPoint &at) {
      // createStandardContextMenu hands over a new menu, which ShowFileMenu deletes.
      ShowFileMenu(box->createStandardContextMenu(at), box->viewport()->mapToGlobal(at));
    });
    // A file dropped on the text box is opened by the window, not inserted
    // as its name.
    box->setAcceptDrops(false);
    // Drops arrive at the viewport, so it has to refuse them as well before they pass up to the
    // form's dropEvent.
    box->viewport()->setAcceptDrops(false);
  }
}

void Form1::BuildFileShortcuts() {
  for (const FileCommand &file : FileCommands()) {
    // file.key must be a capital letter from A to Z. For 'S' the distance from 'A' is 18, and
    // Qt::Key_A + 18 is Qt::Key_S.
    const QKeyCombination keys(file.shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier,
                               static_cast<Qt::Key>(Qt::Key_A + (file.key - 'A')));
    auto *shortcut = new QShortcut(QKeySequence(keys), this);
    shortcut->setContext(Qt::WindowShortcut);
    const Action action{file.command};
    connect(shortcut, &QShortcut::activated, this, [this, action] { Perform(action); });
  }
}

// Takes ownership of the menu and deletes it on return; null stands for a control without commands
// of its own, and a new menu is made.
void Form1::ShowFileMenu(QMenu *menu, const QPoint &globalPos) {
  const std::unique_ptr<QMenu> shown(menu != nullptr ? menu : new QMenu(this));
  // While an operation runs, the text box's own commands only.
  const bool offered = !logic_.Busy();
  // A list's menu has nothing to offer while an operation runs, so no empty box pops up.
  if (!offered && shown->isEmpty()) return;
  if (offered && !shown->isEmpty()) shown->addSeparator();
  std::vector<std::pair<QAction *, Command>> commands;
  for (const FileCommand &file : FileCommands()) {
    if (!offered) break;
    // The text after the tab stands in the menu's shortcut column.
    commands.emplace_back(shown->addAction(FromUtf8(file.menuText) + QLatin1Char('\t') + FromUtf8(file.shortcutText)),
                          file.command);
  }
  // Blocks until the menu closes. The result is null when the user dismisses it, which matches
  // none of the commands below; the text box's own commands have already acted by themselves.
  QAction *chosen = shown->exec(globalPos);
  for (const auto &[action, command] : commands) {
    if (action == chosen) Perform({command});
  }
}

// Measures each character in the label's font, lets SpreadBlanks adjust the widths towards the
// column targets and hands the result to the label. The caption should be ASCII: the advances
// count UTF-16 units while toStdString() gives UTF-8 bytes, and the two numbers agree only then.
void Form1::SpaceColumnDigits() {
  auto *label = Control<SpacedLabel>(kColumnDigitsLabel);
  const QString caption = label->text();
  const QFontMetrics metrics(label->font());
  std::vector<int> advances;
  advances.reserve(static_cast<std::size_t>(caption.size()));
  for (const QChar character : caption) advances.push_back(metrics.horizontalAdvance(character));
  label->SetAdvances(SpreadBlanks(caption.toStdString(), advances, ColumnDigitTargets(kLayoutDpi)));
}

// Links neighbours in pairs: for names A, B, C it calls setTabOrder(A, B) and then setTabOrder(B,
// C). Each name must already be in controls_.
void Form1::SetTabOrder() {
  QWidget *previous = nullptr;
  for (const std::string_view name : TabOrder()) {
    QWidget *control = Control<QWidget>(name);
    if (previous != nullptr) setTabOrder(previous, control);
    previous = control;
  }
}

// Moves the grid's single Tab stop: the former entry falls back to ClickFocus and the new one gets
// StrongFocus. As eventFilter calls this on each FocusIn, Tab returns to the grid button used
// last.
void Form1::SetGridEntry(QWidget *button) {
  if (button == gridEntry_) return;
  if (gridEntry_ != nullptr) gridEntry_->setFocusPolicy(Qt::ClickFocus);
  gridEntry_ = button;
  gridEntry_->setFocusPolicy(Qt::StrongFocus);
}

void Form1::SetUpKeyboard() {
  // The option buttons of a frame are one stop of the Tab key, the marked
  // one; the arrow keys move between them, as the system's own do.
  const std::vector<QRadioButton *> options = [this] {
    std::vector<QRadioButton *> found;
    for (const ControlSpec &spec : FormControls()) {
      if (spec.kind == ControlKind::OptionButton) found.push_back(Control<QRadioButton>(spec.name));
    }
    return found;
  }();
  for (QRadioButton *option : options) {
    option->installEventFilter(this);
    option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    // toggled fires for the button that loses the mark as well as for the one that gains it, also
    // when code sets it, so the Tab stop follows the mark.
    connect(option, &QRadioButton::toggled, this,
            [option](bool checked) { option->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus); });
  }

  std::string keys;
  for (const ControlAccess &access : AccessTable()) {
    if (access.onEnter != Command::None) {
      const Action action{access.onEnter};
      // onEnter may be given only to a control that is a QLineEdit; Control ends the program for
      // another kind.
      connect(Control<QLineEdit>(access.control), &QLineEdit::returnPressed, this, [this, action] { Perform(action); });
    }
    // Several controls may share a key, but only one shortcut is made for it: Qt treats two equal
    // shortcuts in a window as ambiguous and activates neither. UseAccessKey picks the control
    // when the key is pressed.
    if (access.accessKey == 0 || keys.find(access.accessKey) != std::string::npos) continue;
    keys += access.accessKey;
    // A shortcut of the window, shown nowhere: the captions keep their looks.
    auto *shortcut = new QShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(access.accessKey)), this);
    const char key = access.accessKey;
    connect(shortcut, &QShortcut::activated, this, [this, key] { UseAccessKey(key); });
  }
}

// Of the controls that share the key, the first visible one in table order takes the focus, and if
// it is a button it is also clicked. Hidden ones are passed over, so the same key can serve
// controls that take turns in being shown.
void Form1::UseAccessKey(char accessKey) {
  if (logic_.Busy()) return;
  for (const ControlAccess &access : AccessTable()) {
    if (access.accessKey != accessKey) continue;
    QWidget *control = Control<QWidget>(access.control);
    if (!control->isVisible()) continue;
    control->setFocus(Qt::ShortcutFocusReason);
    if (auto *button = qobject_cast<QAbstractButton *>(control)) button->click();
    return;
  }
}

void Form1::NameForScreenReaders() {
  for (const ControlAccess &access : AccessTable()) {
    QWidget *control = Control<QWidget>(access.control);
    // With no name in the table the control keeps the one Qt derives, such as a button's caption.
    if (!access.accessibleName.empty()) control->setAccessibleName(FromUtf8(access.accessibleName));
    control->setAccessibleDescription(QString::fromStdString(AccessKeyText(access.accessKey)));
  }
  for (const GridButtonSpec &spec : GridButtons()) {
    auto *button = Control<QPushButton>(spec.name);
    button->setAccessibleName(FromUtf8(spec.accessibleName));
    button->setToolTip(FromUtf8(spec.toolTip));
  }
}

// Gives the arrow keys their meaning in the option frames and the grid. Returning true keeps the
// key from the button, whose own handling would otherwise move the focus a second time.
bool Form1::eventFilter(QObject *watched, QEvent *event) {
  // The option buttons and the grid's buttons are watched.
  if (auto *option = qobject_cast<QRadioButton *>(watched)) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    int step = 0;
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Right) step = 1;
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Left) step = -1;
    // Arrow keys on the keypad carry KeypadModifier, which is masked out. With Shift, Ctrl or Alt
    // held the key goes on to the button.
    if (step == 0 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
      return QWidget::eventFilter(watched, event);
    }
    // As the system's option buttons do: the next or previous of the frame in
    // the table's order, round at the ends, is marked and takes the focus.
    std::vector<QRadioButton *> group;
    for (const ControlSpec &spec : FormControls()) {
      if (spec.kind == ControlKind::OptionButton && Control<QWidget>(spec.parent) == option->parentWidget()) {
        group.push_back(Control<QRadioButton>(spec.name));
      }
    }
    const auto at = std::find(group.begin(), group.end(), option) - group.begin();
    const auto size = static_cast<std::ptrdiff_t>(group.size());
    // Adding size keeps the sum from going negative. With three options, Up at 0 gives (0 - 1 + 3)
    // % 3 = 2, and Down at 2 gives (2 + 1 + 3) % 3 = 0.
    QRadioButton *next = group[static_cast<std::size_t>((at + step + size) % size)];
    next->setFocus(Qt::TabFocusReason);
    // click() rather than setChecked(), because only a click emits clicked and so runs the command
    // connected in ConnectControl.
    next->click();
    return true;
  }
  // Whatever is not an option button is taken for a grid button without a check. Installing this
  // filter on another kind of widget needs a branch of its own above.
  auto *button = static_cast<QWidget *>(watched);
  if (event->type() == QEvent::FocusIn) {
    // However the focus came here, by mouse, arrow key or Tab, this button becomes the Tab stop.
    // The event is not consumed.
    SetGridEntry(button);
  } else if (event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    std::optional<GridMove> move;
    switch (key->key()) {
      case Qt::Key_Left: move = GridMove::Left; break;
      case Qt::Key_Right: move = GridMove::Right; break;
      case Qt::Key_Up: move = GridMove::Up; break;
      case Qt::Key_Down: move = GridMove::Down; break;
      case Qt::Key_Home: move = GridMove::RowStart; break;
      case Qt::Key_End: move = GridMove::RowEnd; break;
      default: break;
    }
    // Arrow keys may come with the keypad's flag; Shift, Ctrl or Alt with
    // them are left to the button.
    if (move && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      const std::string from = button->objectName().toStdString();
      const std::string_view next = GridNeighbour(from, *move);
      // The new button's FocusIn runs through this same filter and makes it the grid's entry, so
      // nothing more is needed here.
      Control<QWidget>(next)->setFocus(Qt::OtherFocusReason);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void Form1::CentreOnScreen() {
  const QScreen *screen = this->screen();
  if (screen == nullptr) return;
  // The area without task bars and docks. If it starts at 60 and is 1860 wide, a window of 800
  // goes to 60 + (1860 - 800) / 2 = 590; for one that is too wide the half is negative and max()
  // holds it at 60.
  const QRect available = screen->availableGeometry();
  // A window larger than the screen keeps its caption bar on it.
  move(std::max(available.left(), available.left() + (available.width() - width()) / 2),
       std::max(available.top(), available.top() + (available.height() - height()) / 2));
}

// The logic decides and returns what is to change; Apply then puts it on the screen. closeEvent
// takes these two steps itself because it also needs the closeWindow answer.
void Form1::Perform(const Action &action) { Apply(logic_.Perform(action)); }

void Form1::closeEvent(QCloseEvent *event) {
  const Changes changes = logic_.Perform({Command::CloseWindow});
  Apply(changes);
  // The window stays open unless the logic agrees, whether the request came from the caption bar
  // or from CloseNow.
  event->setAccepted(changes.closeWindow);
}

void Form1::dragEnterEvent(QDragEnterEvent *event) {
  // Refused while busy, so the pointer already shows during the drag that a drop would have no
  // effect.
  if (SingleLocalFile(event->mimeData()) && !logic_.Busy()) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent *event) {
  const std::optional<QString> file = SingleLocalFile(event->mimeData());
  if (!file) return;
  event->acceptProposedAction();
  Perform(OpenFileAction(PathOf(*file)));
}

// --- Surface -------------------------------------------------------------------

std::string Form1::LocalText(std::string_view control) const {
  // In the locale's 8-bit encoding, whereas the other texts here travel as UTF-8; the two differ
  // on systems with another locale.
  return Control<QLineEdit>(control)->text().toLocal8Bit().toStdString();
}

void Form1::Apply(const Changes &changes) {
  // Held through the whole run, so the signal handlers in ConnectControl ignore what the changes
  // below set off.
  const ScopedFlag applying(applying_);
  // The order counts: a line must be appended before a later change can select it.
  for (const Change &change : changes.changes) ApplyOne(change);
}

void Form1::ApplyOne(const Change &change) {
  switch (change.kind) {
    case Change::Kind::AppendLine:
      Control<LineList>(change.control)->Lines().Append(FromUtf8(change.text));
      break;
    case Change::Kind::RemoveLastLine:
      Control<LineList>(change.control)->Lines().RemoveLast();
      break;
    case Change::Kind::ClearLines:
      Control<LineList>(change.control)->Lines().Clear();
      break;
    case Change::Kind::SelectLine: {
      auto *list = Control<LineList>(change.control);
      QItemSelectionModel *selection = list->selectionModel();
      // A missing, negative or too large line clears the selection. With 5 lines, 4 is the last
      // that can be selected and 5 clears.
      if (!change.line || *change.line < 0 || *change.line >= list->count()) {
        selection->clearSelection();
        break;
      }
      const QModelIndex index = list->Lines().index(*change.line);
      selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
      list->scrollTo(index);
      break;
    }
    case Change::Kind::AppendText: {
      // At the end of what is shown, without the line break that
      // appendPlainText would add.
      QTextCursor cursor(Control<QPlainTextEdit>(change.control)->document());
      cursor.movePosition(QTextCursor::End);
      // Raises textChanged, which the applying_ guard keeps from being sent back as an edit.
      cursor.insertText(ShownText(change.text));
      break;
    }
    case Change::Kind::SetText: {
      QWidget *control = Control<QWidget>(change.control);
      // The kind of control decides how its text is set; a control of another kind is left as it
      // is.
      if (auto *box = qobject_cast<QPlainTextEdit *>(control)) {
        box->setPlainText(ShownText(change.text));
      } else if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setText(FromUtf8(change.text));
      } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setText(FromUtf8(change.text));
      }
      break;
    }
    case Change::Kind::SetVisible:
      Control<QWidget>(change.control)->setVisible(change.visible);
      break;
    case Change::Kind::SetCaption:
      setWindowTitle(FromUtf8(change.text));
      break;
  }
}

// exec() runs its own event loop until the box is closed, so repaints and posted tasks go on
// meanwhile, before this call returns.
void Form1::ShowMessage(std::string_view text) {
  QMessageBox box(QMessageBox::NoIcon, FromUtf8(kProgramName), FromUtf8(text), QMessageBox::Ok, this);
  box.exec();
}

bool Form1::Ask(std::string_view question) {
  QMessageBox box(QMessageBox::NoIcon, FromUtf8(kProgramName), FromUtf8(question),
                  QMessageBox::Yes | QMessageBox::No, this);
  // Set by hand because Qt's standard captions depend on the translations that are loaded.
  box.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
  box.button(QMessageBox::No)->setText(QStringLiteral("Nein"));
  // The questions come before runs of more than an hour: Enter and Esc keep
  // the board untouched.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

// Queued, so the task runs later from the event loop of the form's thread and not inside the
// caller. This also makes it the way for another thread to reach the form.
void Form1::Post(std::function<void()> task) {
  // Dropped by Qt when the window is destroyed before it runs.
  QMetaObject::invokeMethod(this, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void Form1::ShowBusy(bool busy) {
  // Repeated calls with the same value do nothing. Qt keeps override cursors on a stack, so a
  // second set without its own restore would leave the busy cursor on for good.
  if (busy == (blocker_ != nullptr)) return;
  if (busy) {
    blocker_ = std::make_unique<InputBlocker>(this);
    QApplication::setOverrideCursor(Qt::BusyCursor);
  } else {
    blocker_.reset();
    QApplication::restoreOverrideCursor();
  }
}

void Form1::ShowProgress(const devicelink::Progress &progress) {
  // The dialog is made at the first report and reused for the following ones; its callback passes
  // the user's cancel on to the logic.
  if (progress_ == nullptr) progress_ = new ProgressDialog(this, [this] { logic_.Cancel(); });
  progress_->Show(progress);
}

void Form1::HideProgress() {
  if (progress_ == nullptr) return;
  // Removed once the current event is done: HideProgress may run inside one
  // of the dialog's own handlers.
  progress_->hide();
  progress_->deleteLater();
  // Cleared at once, although the old dialog still waits for its deletion, so the next
  // ShowProgress makes a fresh one.
  progress_ = nullptr;
}

// close() goes through closeEvent, so the logic is asked here as well and may still refuse.
void Form1::CloseNow() { close(); }

// --- FileDialogs ---------------------------------------------------------------

FileDialogs::SaveAnswer Form1::AskSaveChanges(std::string_view question) {
  QMessageBox box(QMessageBox::Question, FromUtf8(kProgramName), FromUtf8(question), QMessageBox::NoButton, this);
  QPushButton *save = box.addButton(FromUtf8(editor::kAnswerSave), QMessageBox::AcceptRole);
  QPushButton *discard = box.addButton(FromUtf8(editor::kAnswerDiscard), QMessageBox::DestructiveRole);
  QPushButton *cancel = box.addButton(FromUtf8(editor::kAnswerCancel), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  // Esc and the box's close button both count as Cancel, while Enter saves.
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == save) return SaveAnswer::Save;
  if (box.clickedButton() == discard) return SaveAnswer::Discard;
  // Whatever is neither of the two buttons above ends as Cancel, the answer that gives up no
  // changes.
  return SaveAnswer::Cancel;
}

std::optional<std::filesystem::path> Form1::AskOpenFileName(const editor::FileType &type) {
  QFileDialog dialog(this, FromUtf8(kOpenDialogTitle));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(FromUtf8(type.filterText));
  // Leaving the dialog gives an empty optional, so callers need not tell an empty path from a
  // chosen one.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return PathOf(dialog.selectedFiles().first());
}

std::optional<std::filesystem::path> Form1::AskSaveFileName(const editor::FileType &type,
                                                           const std::filesystem::path &suggested) {
  QFileDialog dialog(this, FromUtf8(SaveDialogTitle(type)));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Accepts a name that does not exist yet, unlike ExistingFile in the open dialog.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(FromUtf8(type.filterText));
  // Added to a name typed without an ending: with the extension "txt", "plan" is returned as
  // "plan.txt".
  dialog.setDefaultSuffix(FromUtf8(type.extension));
  // With no suggestion the name field is left for the user to fill in.
  if (!suggested.empty()) dialog.selectFile(NameOf(suggested));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return PathOf(dialog.selectedFiles().first());
}

}  // namespace opgrid::window
