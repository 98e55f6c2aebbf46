// SPDX-License-Identifier: MIT
#include "window/qt/form1.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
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
#include <QSocketNotifier>
#include <QWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QTextCursor>
#include <QUrl>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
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
QString FileNameOf(const std::filesystem::path &path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

// The files a drag carries, an empty path for each that is no local file.
std::vector<std::filesystem::path> DraggedFiles(const QMimeData *data) {
  std::vector<std::filesystem::path> files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl &url : data->urls()) files.push_back(url.isLocalFile() ? PathOf(url.toLocalFile()) : std::filesystem::path());
  return files;
}

// The keys of the keyboard's navigation, and F5. Enter counts with any
// modifier, as a line edit takes it; the others without Shift, Ctrl or Alt
// (the keypad's flag aside).
std::optional<Key> NavigationKey(const QKeyEvent &event) {
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return Key::Enter;
  if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return std::nullopt;
  switch (event.key()) {
    case Qt::Key_F5: return Key::F5;
    case Qt::Key_Left: return Key::Left;
    case Qt::Key_Right: return Key::Right;
    case Qt::Key_Up: return Key::Up;
    case Qt::Key_Down: return Key::Down;
    case Qt::Key_Home: return Key::Home;
    case Qt::Key_End: return Key::End;
    default: return std::nullopt;
  }
}

// The rectangle is relative to the widget's parent, so a control inside a frame is placed from the
// frame's corner, not the window's.
void Place(QWidget *widget, const TwipsRect &rect, ControlKind kind) {
  const PixelRect pixels = ScaleRect(rect, kind, kLayoutDpi);
  widget->setGeometry(pixels.left, pixels.top, pixels.width, pixels.height);
}

QWidget *CreateControl(const ControlSpec &spec, QWidget *parent) {
  const QString text = FromUtf8(spec.text);
  switch (spec.kind) {
    case ControlKind::Label: {
      const ControlAccess *access = FindAccess(spec.name);
      QLabel *label = spec.name == kColumnDigitsLabel                    ? new SpacedLabel(parent)
                      : access != nullptr && !access->accessibleName.empty() ? new ValueLabel(parent)
                                                                             : new QLabel(parent);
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

// Shift+F10 asks for the context menu from the keyboard, as the menu key does.
bool IsContextMenuKey(const QKeyEvent &event) {
  return event.key() == Qt::Key_F10 && (event.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

// The window is a frame for screen readers, as a main window is (a plain
// widget would be a filler).
QAccessibleInterface *FrameAccessibleFactory(const QString &className, QObject *object) {
  if (className == QLatin1String(Form1::staticMetaObject.className())) {
    if (auto *form = qobject_cast<Form1 *>(object)) return new QAccessibleWidget(form, QAccessible::Window);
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
// later. Other windows (the progress dialog, a message box, the simulation
// window) take theirs, and everything else (repaints, the desktop's
// requests, a request to close the window) is delivered as usual. The keys
// that the logic takes go on to it (Form1's filter on each control), which
// refuses those that do not work while the window is busy.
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
    if (event->type() == QEvent::KeyPress && NavigationKey(*static_cast<QKeyEvent *>(event))) return false;
    if (auto *widget = qobject_cast<QWidget *>(watched)) return widget->window() == window_;
    if (auto *surface = qobject_cast<QWindow *>(watched)) return surface == window_->windowHandle();
    return false;
  }

 private:
  // Not owned. The form holds the blocker in blocker_ and releases it in its destructor, so the
  // pointer stays valid for the blocker's life.
  QWidget *window_;
};

Form1::Form1(WindowLogic &logic, QWidget *parent) : QWidget(parent), logic_(logic) {
  static const bool factoryInstalled = (QAccessible::installFactory(&FrameAccessibleFactory), true);
  (void)factoryInstalled;
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(FromUtf8(kWindowCaption));
#ifdef OPGRID_HAVE_APP_ICON
  setWindowIcon(opgrid::AppIcon());
#endif
  setFont(StandardFont());
  // Nothing moves or scales: the client area keeps its size.
  setFixedSize(ScaleTwips(kClientWidthTwips, kLayoutDpi), ScaleTwips(kClientHeightTwips, kLayoutDpi));

  BuildControls();
  SpaceColumnDigits();
  SetTabOrder();
  SetUpOptions();
  NameForScreenReaders();
  CentreOnScreen();
  BuildShortcuts();
  setAcceptDrops(true);
  logic_.SetFileDialogs(this);
  if (wakeCounter_ < 0) qFatal("Form1 has no counter for the device link to wake it: %s", std::strerror(errno));
  auto *woken = new QSocketNotifier(wakeCounter_, QSocketNotifier::Read, this);
  connect(woken, &QSocketNotifier::activated, this, &Form1::TakeReports);
}

Form1::~Form1() {
  if (logic_.Dialogs() == this) logic_.SetFileDialogs(nullptr);
  ShowBusy(false);
  ::close(wakeCounter_);
}

void Form1::BuildControls() {
  for (const ControlSpec &spec : FormControls()) {
    QWidget *parent = spec.parent.empty() ? this : controls_.As<QWidget>(spec.parent);
    QWidget *control = CreateControl(spec, parent);
    control->setObjectName(FromUtf8(spec.name));
    controls_.Add(spec.name, control);
    Place(control, spec.rect, spec.kind);
    if (spec.font) control->setFont(LayoutFont(*spec.font));
    control->setVisible(spec.visibleAtStart);
    ConnectControl(spec, control);
    if (spec.name == kGridFollows) BuildGrid();
  }
}

void Form1::BuildGrid() {
  for (const GridButtonSpec &spec : GridButtons()) {
    auto *button = new QPushButton(FromUtf8(spec.entry->caption), this);
    button->setObjectName(QString::fromStdString(spec.name));
    controls_.Add(spec.name, button);
    button->setAutoDefault(false);
    Place(button, spec.rect, ControlKind::PushButton);
    button->setVisible(spec.visible);
    // The grid is one stop of the Tab key; the arrow keys move inside it.
    button->setFocusPolicy(Qt::ClickFocus);
    button->installEventFilter(this);
    if (spec.name == kGridEntry) SetGridEntry(button);
    connect(button, &QPushButton::clicked, this, [this, name = std::string_view(spec.name)] {
      Perform(ClickAction(name));
    });
  }
}

void Form1::ConnectControl(const ControlSpec &spec, QWidget *control) {
  const std::string_view name = spec.name;
  control->installEventFilter(this);
  if (auto *button = qobject_cast<QAbstractButton *>(control)) {
    connect(button, &QAbstractButton::clicked, this, [this, name] { Perform(ClickAction(name)); });
  }
  if (auto *list = qobject_cast<LineList *>(control)) {
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, list, name] {
      if (applying_) return;
      const QModelIndexList rows = list->selectionModel()->selectedRows();
      Perform(SelectionAction(name, rows.isEmpty() ? std::nullopt : std::optional<int>(rows.first().row())));
    });
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list, name](const QPoint &at) { ShowContextMenu(name, nullptr, list->viewport()->mapToGlobal(at)); });
  }
  if (auto *edit = qobject_cast<QLineEdit *>(control)) {
    connect(edit, &QLineEdit::textChanged, this, [this, name](const QString &text) {
      if (applying_) return;
      Perform(TextAction(name, text.toStdString(), text.toLocal8Bit().toStdString()));
    });
    // The window's menu in place of the box's own.
    if (WindowLogic::HasContextMenu(name)) {
      edit->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(edit, &QWidget::customContextMenuRequested, this,
              [this, edit, name](const QPoint &at) { ShowContextMenu(name, nullptr, edit->mapToGlobal(at)); });
    }
  }
  if (auto *box = qobject_cast<QPlainTextEdit *>(control)) {
    connect(box, &QPlainTextEdit::textChanged, this, [this, box, name] {
      if (applying_) return;
      const QString text = box->toPlainText();
      Perform(TextAction(name, ListingTextOf(text), text.toLocal8Bit().toStdString()));
    });
    // The text box keeps its own commands above the logic's.
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this, [this, box, name](const QPoint &at) {
      ShowContextMenu(name, box->createStandardContextMenu(at), box->viewport()->mapToGlobal(at));
    });
    // A file dropped on the text box is opened by the window, not inserted
    // as its name.
    box->setAcceptDrops(false);
    box->viewport()->setAcceptDrops(false);
  }
}

void Form1::BuildShortcuts() {
  // The file commands' keys.
  for (const FileCommand &file : FileCommands()) {
    const QKeyCombination keys(file.shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier,
                               static_cast<Qt::Key>(Qt::Key_A + (file.key - 'A')));
    auto *shortcut = new QShortcut(QKeySequence(keys), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, command = file.command] { Perform({command}); });
  }
  // Alt with each access key: a shortcut of the window, shown nowhere, so
  // that the captions keep their looks.
  std::string keys;
  for (const ControlAccess &access : AccessTable()) {
    if (access.accessKey == 0 || keys.find(access.accessKey) != std::string::npos) continue;
    keys += access.accessKey;
    auto *shortcut = new QShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(access.accessKey)), this);
    connect(shortcut, &QShortcut::activated, this,
            [this, letter = access.accessKey] { Perform(AccessKeyAction(letter)); });
  }
}

void Form1::ShowContextMenu(std::string_view control, QMenu *own, const QPoint &globalPos) {
  const std::unique_ptr<QMenu> shown(own != nullptr ? own : new QMenu(this));
  const std::vector<MenuEntry> entries = logic_.ContextMenu(control);
  if (entries.empty()) return;
  if (!shown->isEmpty()) shown->addSeparator();
  std::vector<QAction *> added;
  // The text after the tab stands in the menu's shortcut column; the heading
  // cannot be chosen.
  for (const MenuEntry &entry : entries) {
    added.push_back(shown->addAction(FromUtf8(entry.text)));
    added.back()->setEnabled(!entry.heading);
  }
  QAction *chosen = shown->exec(globalPos);
  for (std::size_t i = 0; i < added.size(); ++i) {
    if (added[i] == chosen) Perform(entries[i].action);
  }
}

void Form1::SpaceColumnDigits() {
  auto *label = controls_.As<SpacedLabel>(kColumnDigitsLabel);
  const QString caption = label->text();
  const QFontMetrics metrics(label->font());
  std::vector<int> advances;
  advances.reserve(static_cast<std::size_t>(caption.size()));
  for (const QChar character : caption) advances.push_back(metrics.horizontalAdvance(character));
  label->SetAdvances(SpreadBlanks(caption.toStdString(), advances, ColumnDigitTargets(kLayoutDpi)));
}

void Form1::SetTabOrder() { controls_.ChainTabOrder(TabOrder()); }

// Moves the grid's single Tab stop: the former entry falls back to ClickFocus and the new one gets
// StrongFocus. As eventFilter calls this on each FocusIn, Tab returns to the grid button used
// last.
void Form1::SetGridEntry(QWidget *button) {
  if (button == gridEntry_) return;
  if (gridEntry_ != nullptr) gridEntry_->setFocusPolicy(Qt::ClickFocus);
  gridEntry_ = button;
  gridEntry_->setFocusPolicy(Qt::StrongFocus);
}

void Form1::SetUpOptions() {
  // The option buttons of a frame are one stop of the Tab key, the marked
  // one, as the system's own are.
  for (const ControlSpec &spec : FormControls()) {
    if (spec.kind != ControlKind::OptionButton) continue;
    TabStopWhileMarked(controls_.As<QRadioButton>(spec.name));
  }
}

void Form1::NameForScreenReaders() {
  for (const ControlAccess &access : AccessTable()) {
    QWidget *control = controls_.As<QWidget>(access.control);
    if (!access.accessibleName.empty()) control->setAccessibleName(FromUtf8(access.accessibleName));
    // A tooltip of the logic's is also the description (SetDescription).
    if (!access.toolTip) control->setAccessibleDescription(QString::fromStdString(AccessKeyText(access.accessKey)));
  }
  for (const LabelTie &tie : LabelTies()) {
    controls_.As<QLabel>(tie.label)->setBuddy(controls_.As<QWidget>(tie.control));
  }
  for (const GridButtonSpec &spec : GridButtons()) {
    auto *button = controls_.As<QPushButton>(spec.name);
    button->setAccessibleName(FromUtf8(spec.accessibleName));
    button->setToolTip(FromUtf8(spec.toolTip));
  }
}

bool Form1::eventFilter(QObject *watched, QEvent *event) {
  // Every control of the table is watched: a click into a grid button makes
  // it the grid's entry, and the keys of the keyboard's navigation go to the
  // logic first.
  if (event->type() == QEvent::FocusIn) {
    if (FindGridButton(controls_.NameOf(watched)) != nullptr) SetGridEntry(static_cast<QWidget *>(watched));
  } else if (event->type() == QEvent::ToolTip) {
    // The tooltip's text is asked for as it shows; the control then shows it.
    if (const std::string_view name = controls_.NameOf(watched); !name.empty()) Perform(ToolTipAction(name));
  } else if (event->type() == QEvent::KeyPress && IsContextMenuKey(*static_cast<QKeyEvent *>(event))) {
    auto *widget = static_cast<QWidget *>(watched);
    const QPoint at(4, 4);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &menu);
    return true;
  } else if (event->type() == QEvent::KeyPress) {
    const std::optional<Key> key = NavigationKey(*static_cast<QKeyEvent *>(event));
    const std::string_view name = key ? controls_.NameOf(watched) : std::string_view();
    if (!name.empty()) {
      const Changes changes = logic_.Perform(KeyAction(name, *key));
      Apply(changes);
      if (!changes.passOn) return true;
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

void Form1::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) Perform(ShownAction());
}

void Form1::Wake() {
  // A system call only: the window's event loop sees the counter rise and
  // takes the reports on its own thread. It can fail only once the window
  // is gone, when nobody needs waking.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeCounter_, &one, sizeof one);
}

void Form1::TakeReports() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t taken = ::read(wakeCounter_, &count, sizeof count);
  Apply(logic_.TakeDeviceReports());
}

void Form1::closeEvent(QCloseEvent *event) {
  const ScopedFlag inside(inCloseEvent_);
  closeAccepted_ = false;
  Apply(logic_.Perform(CloseAction()));
  event->setAccepted(closeAccepted_);
}

void Form1::dragEnterEvent(QDragEnterEvent *event) {
  if (logic_.TakesDrop(DraggedFiles(event->mimeData()))) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent *event) {
  std::vector<std::filesystem::path> files = DraggedFiles(event->mimeData());
  if (!logic_.TakesDrop(files)) return;
  event->acceptProposedAction();
  Perform(DropAction(std::move(files)));
}

void Form1::Apply(const Changes &changes) {
  {
    const ScopedFlag applying(applying_);
    for (const Change &change : changes.changes) ApplyOne(change);
  }
  if (changes.dialog) Perform(AnswerAction(ShowDialog(*changes.dialog)));
  if (changes.closeWindow) {
    if (inCloseEvent_) {
      closeAccepted_ = true;
    } else {
      close();
    }
  }
}

void Form1::ApplyOne(const Change &change) {
  switch (change.kind) {
    case Change::Kind::AppendLine:
      controls_.As<LineList>(change.control)->Lines().Append(FromUtf8(change.text));
      break;
    case Change::Kind::RemoveLastLine:
      controls_.As<LineList>(change.control)->Lines().RemoveLast();
      break;
    case Change::Kind::ClearLines:
      controls_.As<LineList>(change.control)->Lines().Clear();
      break;
    case Change::Kind::SelectLine: {
      auto *list = controls_.As<LineList>(change.control);
      QItemSelectionModel *selection = list->selectionModel();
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
      QTextCursor cursor(controls_.As<QPlainTextEdit>(change.control)->document());
      cursor.movePosition(QTextCursor::End);
      cursor.insertText(ShownText(change.text));
      break;
    }
    case Change::Kind::SetText: {
      QWidget *control = controls_.As<QWidget>(change.control);
      if (auto *box = qobject_cast<QPlainTextEdit *>(control)) {
        box->setPlainText(ShownText(change.text));
      } else if (auto *value = qobject_cast<ValueLabel *>(control)) {
        value->SetValue(FromUtf8(change.text));
      } else if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setText(FromUtf8(change.text));
      } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setText(FromUtf8(change.text));
      }
      break;
    }
    case Change::Kind::SetVisible:
      controls_.As<QWidget>(change.control)->setVisible(change.on);
      break;
    case Change::Kind::SetCaption:
      setWindowTitle(FromUtf8(change.text));
      break;
    case Change::Kind::SetMarked:
      controls_.As<QRadioButton>(change.control)->setChecked(change.on);
      break;
    case Change::Kind::Focus: {
      // An access key focuses as a mnemonic does (a line edit selects its
      // text), the arrow keys as the keyboard's navigation.
      QWidget *control = controls_.As<QWidget>(change.control);
      const Qt::FocusReason reason = qobject_cast<QRadioButton *>(control) != nullptr ? Qt::TabFocusReason
                                     : FindGridButton(change.control) != nullptr      ? Qt::OtherFocusReason
                                                                                      : Qt::ShortcutFocusReason;
      control->setFocus(reason);
      break;
    }
    case Change::Kind::SetDescription: {
      QWidget *control = controls_.As<QWidget>(change.control);
      control->setToolTip(FromUtf8(change.text));
      control->setAccessibleDescription(FromUtf8(change.text));
      break;
    }
    case Change::Kind::SetBusy:
      ShowBusy(change.on);
      break;
    case Change::Kind::ShowProgress:
      if (progress_ == nullptr) {
        progress_ = new ProgressDialog(
            this, [this] { Perform(CancelAction()); }, [this] { Perform(KeyAction("Progress", Key::F5)); });
      }
      progress_->Show(change.progress, change.on);
      break;
    case Change::Kind::HideProgress:
      if (progress_ == nullptr) break;
      // Removed once the current event is done: this may run inside one of
      // the dialog's own handlers.
      progress_->hide();
      progress_->deleteLater();
      progress_ = nullptr;
      break;
  }
}

bool Form1::ShowDialog(const Dialog &dialog) {
  if (dialog.kind == Dialog::Kind::Message) {
    QMessageBox box(QMessageBox::NoIcon, FromUtf8(kProgramName), FromUtf8(dialog.text), QMessageBox::Ok, this);
    box.exec();
    return true;
  }
  QMessageBox box(QMessageBox::NoIcon, FromUtf8(kProgramName), FromUtf8(dialog.text),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
  box.button(QMessageBox::No)->setText(QStringLiteral("Nein"));
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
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

// --- FileDialogs ---------------------------------------------------------------

FileDialogs::SaveAnswer Form1::AskSaveChanges(const Shown &shown, std::string_view question) {
  Apply({shown});
  QMessageBox box(QMessageBox::Question, FromUtf8(kProgramName), FromUtf8(question), QMessageBox::NoButton, this);
  QPushButton *save = box.addButton(FromUtf8(editor::kAnswerSave), QMessageBox::AcceptRole);
  QPushButton *discard = box.addButton(FromUtf8(editor::kAnswerDiscard), QMessageBox::DestructiveRole);
  QPushButton *cancel = box.addButton(FromUtf8(editor::kAnswerCancel), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == save) return SaveAnswer::Save;
  if (box.clickedButton() == discard) return SaveAnswer::Discard;
  return SaveAnswer::Cancel;
}

std::optional<std::filesystem::path> Form1::AskOpenFileName(const Shown &shown, const editor::FileType &type) {
  Apply({shown});
  QFileDialog dialog(this, FromUtf8(kOpenDialogTitle));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(FromUtf8(type.filterText));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return PathOf(dialog.selectedFiles().first());
}

std::optional<std::filesystem::path> Form1::AskSaveFileName(const Shown &shown, const editor::FileType &type,
                                                           const std::filesystem::path &suggested) {
  Apply({shown});
  QFileDialog dialog(this, FromUtf8(SaveDialogTitle(type)));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(FromUtf8(type.filterText));
  dialog.setDefaultSuffix(FromUtf8(type.extension));
  if (!suggested.empty()) dialog.selectFile(FileNameOf(suggested));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return PathOf(dialog.selectedFiles().first());
}

}  // namespace opgrid::window
