// SPDX-License-Identifier: MIT
// The behaviour suite's driver for the Qt window, offscreen: clicks and keys
// go through QTest into the widgets' own event handling; the device link is
// the program's, over the lineio double, loaded here by its path before the
// link loads "liblineio.so.1" by name (and so finds the double by its SONAME).
#include <dlfcn.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>
#include <QUrl>
#include <QtTest>
#include <gtest/gtest.h>
#include <memory>

#include "../../tests/renderer_driver.h"
#include "qt_application.h"
#include "qt_clicks.h"
#include "qt_simulation_driver.h"
#include "window/qt/controls.h"
#include "window/qt/progress_dialog.h"
#include "window/qt/qt_window.h"
#include "window/qt/toolkit.h"

namespace window_test {
namespace {

using opgrid::window::FromUtf8;
using opgrid::window::LineList;
using opgrid::window::PixelRect;

// The application lives from before the first test to after the last, and
// ends before the program's static objects do.
[[maybe_unused]] ::testing::Environment *const kApplication =
    ::testing::AddGlobalTestEnvironment(new window_test::QtApplication);

// dlopen on a library that is already loaded hands back the same one, so repeated calls reach the
// same state. There is no matching dlclose, so the double stays loaded for the rest of the
// process. The result is null when the library cannot be loaded or does not export the state
// function; callers must check for it.
fake_lineio::State *LoadedDouble() {
  void *library = dlopen(FAKE_LINEIO_DOUBLE, RTLD_NOW);
  if (library == nullptr) return nullptr;
  auto state = reinterpret_cast<FakeLineioStateFunction>(dlsym(library, kFakeLineioStateFunction));
  return state != nullptr ? state() : nullptr;
}

// Notes every message box as it is shown and answers it once its own event
// loop runs.
class MessageBoxAnswerer final : public QObject {
 public:
  // Both arguments are kept as references and must outlive this object. The filter sits on the
  // application, so it sees the events of every widget in the main thread, including message boxes
  // that the window creates by itself; the QApplication must therefore exist already.
  MessageBoxAnswerer(std::vector<std::string> &shown, const bool &answerYes) : shown_(shown), answerYes_(answerYes) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~MessageBoxAnswerer() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  // Spontaneous show events come from the window system, for example when a window is restored,
  // and would note the same box twice. Returning false lets the box handle its show event as
  // usual.
  bool eventFilter(QObject *object, QEvent *event) override {
    auto *box = qobject_cast<QMessageBox *>(object);
    if (box == nullptr || event->type() != QEvent::Show || event->spontaneous()) return false;
    // The click waits for a zero timer because the box is still being shown here. With the box as
    // context object, the timer is dropped if the box is destroyed first.
    QTimer::singleShot(0, box, [this, box] {
      EXPECT_EQ(box->windowTitle().toStdString(), opgrid::window::kProgramName);
      shown_.push_back(box->text().toStdString());
      // A box with an Ok button is a plain message and gets Ok whatever answerYes_ says. Otherwise
      // the flag decides: a Yes/No question with answerYes_ false has its No button clicked.
      QAbstractButton *button = box->button(QMessageBox::Ok);
      if (button == nullptr) button = box->button(answerYes_ ? QMessageBox::Yes : QMessageBox::No);
      if (button != nullptr) button->click();
    });
    return false;
  }

 private:
  std::vector<std::string> &shown_;
  // A reference rather than a copy, so that a test can change the answer between two boxes; it is
  // read when the box is answered.
  const bool &answerYes_;
};

class QtDriver final : public RendererDriver {
 public:
  explicit QtDriver(std::vector<opgrid::ports::Port> startPorts) {
    if (fake_lineio::State *lineio = LoadedDouble()) lineio->Reset();
    ports = std::move(startPorts);
    window_.Logic().SetPortSource([this] { return ports; });
    window_.Logic().SetFileDialogs(&dialogs_);
    dialogs_.show = [this](const opgrid::window::Changes &changes) { window_.Window().Apply(changes); };
    window_.Window().show();
    if (!QTest::qWaitForWindowExposed(&window_.Window())) ADD_FAILURE() << "the window was never shown";
    window_.Window().activateWindow();
    if (!QTest::qWaitForWindowActive(&window_.Window())) ADD_FAILURE() << "the window never became active";
  }

  void Press(Key key) override {
    static const std::pair<Qt::Key, Qt::KeyboardModifiers> kKeys[] = {
        {Qt::Key_Tab, Qt::NoModifier},  {Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_Space, Qt::NoModifier}, {Qt::Key_Left, Qt::NoModifier},       {Qt::Key_Right, Qt::NoModifier},
        {Qt::Key_Up, Qt::NoModifier},    {Qt::Key_Down, Qt::NoModifier},       {Qt::Key_Home, Qt::NoModifier},
        {Qt::Key_End, Qt::NoModifier},   {Qt::Key_F5, Qt::NoModifier},
    };
    const auto &[qtKey, modifiers] = kKeys[static_cast<int>(key)];
    QWidget *target = QApplication::focusWidget();
    if (target == nullptr) target = &window_.Window();
    QTest::keyClick(target, qtKey, modifiers);
  }

  // The letter must be upper case: Qt's key codes for A to Z equal the ASCII codes of the
  // capitals, so 'A' (0x41) is Key_A, while 'a' is no such key.
  void PressAlt(char letter) override {
    QWidget *target = QApplication::focusWidget();
    if (target == nullptr) target = &window_.Window();
    QTest::keyClick(target, static_cast<Qt::Key>(letter), Qt::AltModifier);
  }

  std::string Focused() const override {
    QWidget *focus = QApplication::focusWidget();
    return focus == nullptr ? std::string() : focus->objectName().toStdString();
  }

  void Activate() override {
    window_.Window().activateWindow();
    if (!QTest::qWaitForWindowActive(&window_.Window())) ADD_FAILURE() << "the window never became active";
  }

  SimulationDriver &Simulation() override { return *simulation_; }

  std::string AccessibleName(std::string_view control) const override {
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(Find<QWidget>(control));
    return accessible == nullptr ? std::string() : accessible->text(QAccessible::Name).toStdString();
  }

  std::string AccessibleDescription(std::string_view control) const override {
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(Find<QWidget>(control));
    return accessible == nullptr ? std::string() : accessible->text(QAccessible::Description).toStdString();
  }

  std::string AccessibleValue(std::string_view control) const override {
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(Find<QWidget>(control));
    if (accessible == nullptr) return {};
    // What AT-SPI hands on: a text, or else nothing.
    QAccessibleTextInterface *text = accessible->textInterface();
    return text == nullptr ? std::string() : text->text(0, text->characterCount()).toStdString();
  }

  std::string ToolTip(std::string_view control) override {
    QWidget *widget = Find<QWidget>(control);
    if (widget == nullptr) return {};
    // As the pointer rests on it: the widget shows its tooltip.
    const QPoint at = widget->rect().center();
    QHelpEvent rest(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &rest);
    QToolTip::hideText();
    return widget->toolTip().toStdString();
  }

  // No value means that the control is not exposed as a list at all; an empty vector means a list
  // without items.
  std::optional<std::vector<std::string>> AccessibleListItems(std::string_view control) const override {
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(Find<QWidget>(control));
    if (accessible == nullptr || accessible->role() != QAccessible::List) return std::nullopt;
    std::vector<std::string> items;
    for (int i = 0; i < accessible->childCount(); ++i) {
      QAccessibleInterface *item = accessible->child(i);
      EXPECT_TRUE(item != nullptr && item->role() == QAccessible::ListItem) << control << " item " << i;
      if (item == nullptr) continue;
      // Checks the way back as well: the index that the list gives for a child must be the one it
      // was fetched with.
      EXPECT_EQ(accessible->indexOfChild(item), i);
      items.push_back(item->text(QAccessible::Name).toStdString());
    }
    return items;
  }

  void Click(std::string_view control) override {
    auto *button = Find<QAbstractButton>(control);
    if (button == nullptr) return;
    EXPECT_TRUE(button->isVisible()) << control << " is clicked while hidden";
    ClickButton(button);
  }

  // Item views take mouse events on their viewport, and visualRect gives the line's place in
  // viewport coordinates. Nothing here scrolls, so the line must already be in view.
  void ClickLine(std::string_view control, int line) override {
    auto *list = Find<LineList>(control);
    if (list == nullptr) return;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(line, 0)).center());
  }

  // Replaces the content by selecting it all before the first key. A CR is skipped and an LF
  // becomes the Return key, so "a\r\nb" is typed as a, Return, b. An empty text sends no keys and
  // leaves the old content selected.
  void Type(std::string_view control, std::string_view text) override {
    QWidget *widget = Find<QWidget>(control);
    if (widget == nullptr) return;
    if (auto *box = qobject_cast<QPlainTextEdit *>(widget)) box->selectAll();
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) edit->selectAll();
    for (const QChar character : FromUtf8(text)) {
      if (character == QLatin1Char('\r')) continue;
      if (character == QLatin1Char('\n')) {
        QTest::keyClick(widget, Qt::Key_Return);
      } else {
        QTest::keyClicks(widget, QString(character));
      }
    }
  }

  // close() is a request that the window may put off or refuse, so a caller has to ask IsOpen()
  // for the outcome.
  void Close() override { window_.Window().close(); }
  bool IsOpen() const override { return window_.Window().isVisible(); }

  // `key` is a capital letter: 'C' lies 2 after 'A' and gives Key_A + 2, which is Key_C. The
  // control gets the focus first, with a reason that does not make a line edit select its text as
  // tabbing into it would.
  void PressShortcut(std::string_view control, char key, bool shift) override {
    QWidget *widget = Find<QWidget>(control);
    if (widget == nullptr) return;
    widget->setFocus(Qt::OtherFocusReason);
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
    QTest::keyClick(widget, static_cast<Qt::Key>(Qt::Key_A + (key - 'A')), modifiers);
  }

  void DropFile(const std::filesystem::path &file) override {
    // Onto the listing box that shows, which passes it on to the window.
    QWidget *target = nullptr;
    for (const char *name : {"List1", "List2", "Text3"}) {
      if (auto *box = Find<QAbstractScrollArea>(name); box != nullptr && box->isVisible()) target = box->viewport();
    }
    if (target == nullptr) return;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(file.native())))});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // Dropped only where the drag was taken, as the desktop does.
    if (!enter.isAccepted()) return;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
  }

  std::vector<std::string> ContextMenu(std::string_view control, std::string_view choose, bool shiftF10) override {
    std::vector<std::string> entries;
    QWidget *widget = Find<QWidget>(control);
    if (widget == nullptr) return entries;
    // A list or text view takes its clicks in its viewport.
    auto *box = qobject_cast<QAbstractScrollArea *>(widget);
    QWidget *target = box != nullptr ? box->viewport() : widget;
    bool shown = false;
    QTimer::singleShot(0, widget, [&] {
      auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      shown = true;
      QAction *chosen = nullptr;
      for (QAction *action : menu->actions()) {
        if (action->isSeparator()) continue;
        entries.push_back(action->text().toStdString());
        if (!choose.empty() && action->text().toStdString() == choose) chosen = action;
      }
      if (!choose.empty() && chosen == nullptr) ADD_FAILURE() << "no entry " << choose;
      if (chosen != nullptr) {
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
      } else {
        menu->close();
      }
    });
    if (shiftF10) {
      widget->setFocus(Qt::OtherFocusReason);
      QTest::keyClick(widget, Qt::Key_F10, Qt::ShiftModifier);
    } else {
      const QPoint at = target->rect().center();
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
      QApplication::sendEvent(target, &event);
    }
    if (!choose.empty()) {
      EXPECT_TRUE(shown) << "no context menu on " << control;
    }
    return entries;
  }

  ScriptedDialogs &Dialogs() override { return dialogs_; }

  std::vector<std::string> Lines(std::string_view control) const override {
    std::vector<std::string> lines;
    if (auto *list = Find<LineList>(control)) {
      for (int row = 0; row < list->count(); ++row) lines.push_back(list->LineAt(row).toStdString());
    }
    return lines;
  }

  // Reads the selection, not the current row, since a list can have a current row with nothing
  // selected. More than one selected row fails the test, though the first is still returned.
  std::optional<int> SelectedLine(std::string_view control) const override {
    auto *list = Find<LineList>(control);
    if (list == nullptr) return std::nullopt;
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    EXPECT_EQ(rows.size(), 1) << control;
    return rows.first().row();
  }

  // The kind of widget decides which property counts as its text; a kind not handled here gives an
  // empty string.
  std::string Text(std::string_view control) const override {
    QWidget *widget = Find<QWidget>(control);
    QString text;
    if (auto *label = qobject_cast<QLabel *>(widget)) {
      text = label->text();
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
      text = button->text();
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
      text = edit->text();
    } else if (auto *box = qobject_cast<QPlainTextEdit *>(widget)) {
      // The text box keeps LF only; the listing text breaks lines with CR LF.
      text = box->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    } else if (auto *frame = qobject_cast<QGroupBox *>(widget)) {
      text = frame->title();
    }
    return text.toStdString();
  }

  // isVisible() also takes the parents into account, so a control inside a hidden frame counts as
  // hidden.
  bool Visible(std::string_view control) const override {
    QWidget *widget = Find<QWidget>(control);
    return widget != nullptr && widget->isVisible();
  }

  bool Marked(std::string_view option) const override {
    auto *button = Find<QRadioButton>(option);
    return button != nullptr && button->isChecked();
  }

  std::string Caption() const override { return window_.Window().windowTitle().toStdString(); }

  PixelRect ClientArea() const override {
    const QRect area = window_.Window().rect();
    return {area.left(), area.top(), area.width(), area.height()};
  }

  // Mapped to the window, so the position is relative to the client area even for a control nested
  // in a frame.
  PixelRect RectOf(std::string_view control) const override {
    QWidget *widget = Find<QWidget>(control);
    if (widget == nullptr) return {};
    const QPoint at = widget->mapTo(&window_.Window(), QPoint(0, 0));
    return {at.x(), at.y(), widget->width(), widget->height()};
  }

  DrawnFont FontOf(std::string_view control) const override {
    QWidget *widget = Find<QWidget>(control);
    if (widget == nullptr) return {};
    const QFont font = widget->font();
    return {font.family().toStdString(), font.pixelSize(), font.bold()};
  }

  int Dpi() const override { return opgrid::window::kLayoutDpi; }

  DrawnFont StandardFont() const override {
    const QFont font = opgrid::window::StandardFont();
    return {font.family().toStdString(), font.pixelSize(), font.bold()};
  }

  // Qt's focus chain is a ring through all widgets of the window, so the walk starts after the
  // window itself and ends on coming back to it.
  std::vector<std::string> TabChain() const override {
    std::vector<std::string> chain;
    QWidget *form = &window_.Window();
    for (QWidget *widget = form->nextInFocusChain(); widget != form; widget = widget->nextInFocusChain()) {
      // Every control that takes the focus: the grid's buttons and the
      // unmarked options take it by click and arrow keys, not by Tab.
      if (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty()) continue;
      chain.push_back(widget->objectName().toStdString());
    }
    return chain;
  }

  // A reference has to be returned even without the double, so the failure is reported and an
  // otherwise unused static state stands in.
  fake_lineio::State &Lineio() override {
    fake_lineio::State *lineio = LoadedDouble();
    if (lineio == nullptr) {
      ADD_FAILURE() << FAKE_LINEIO_DOUBLE " is not the recording double";
      static fake_lineio::State none;
      return none;
    }
    return *lineio;
  }

  // Unlike Lineio(), gives null without failing the test.
  fake_lineio::State *LoadedLineio() override { return LoadedDouble(); }

  // Events keep being processed while waiting, so timers and queued calls can make `done` true.
  // The result is false if it is still not true after 20 seconds.
  bool RunUntil(const std::function<bool()> &done) override { return QTest::qWaitFor(done, 20000); }

  bool Busy() const override { return window_.Logic().Busy(); }

  bool ShowsBusy() const override {
    return QApplication::overrideCursor() != nullptr && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
  }

  // Uses findChild directly because a missing dialog is a normal answer here, whereas Find would
  // fail the test. A visible dialog must also come with the busy cursor.
  std::optional<ShownProgress> Progress() const override {
    auto *dialog = window_.Window().findChild<opgrid::window::ProgressDialog *>(QStringLiteral("Progress"));
    if (dialog == nullptr || !dialog->isVisible()) return std::nullopt;
    // Over the window, which takes no input meanwhile.
    EXPECT_EQ(dialog->parentWidget(), &window_.Window());
    EXPECT_TRUE(ShowsBusy());
    return ShownProgress{dialog->windowTitle().toStdString(), dialog->Text()->text().toStdString(),
                         dialog->Bar()->value(), dialog->CancelButton()->isEnabled()};
  }

  void ClickAbbrechen() override {
    auto *dialog = window_.Window().findChild<opgrid::window::ProgressDialog *>(QStringLiteral("Progress"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->CancelButton()->text(), QStringLiteral("Abbrechen"));
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
  }

  void PressF5InTheProgressDialog() override {
    auto *dialog = window_.Window().findChild<opgrid::window::ProgressDialog *>(QStringLiteral("Progress"));
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog->CancelButton(), Qt::Key_F5);
  }

  std::vector<std::string> Messages() const override { return messages_; }


 private:
  // Matches both object name and widget type. A miss fails the test without ending it and gives
  // null, so callers must check before using the result.
  template <typename Widget>
  Widget *Find(std::string_view name) const {
    auto *widget = window_.Window().findChild<Widget *>(FromUtf8(name));
    EXPECT_NE(widget, nullptr) << "no control " << name << " of the expected kind";
    return widget;
  }

  std::vector<std::string> messages_;
  MessageBoxAnswerer answerer_{messages_, answerYes};
  ScriptedDialogs dialogs_;
  mutable opgrid::window::QtWindow window_;
  std::unique_ptr<SimulationDriver> simulation_ = MakeQtSimulationDriver(window_);
};

}  // namespace

std::unique_ptr<RendererDriver> MakeRendererDriver(std::vector<opgrid::ports::Port> ports) {
  return std::make_unique<QtDriver>(std::move(ports));
}

}  // namespace window_test
