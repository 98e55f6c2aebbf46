// SPDX-License-Identifier: MIT
// What only the Qt window does, beside the behaviour suite that both
// renderers run (window_behaviour_test): the lists grow by a row at a time and
// scroll to the selected line, typed line breaks become CR LF, controls
// without an event start nothing, input during a device operation is dropped
// while the window shows the busy cursor, the message box, what is typed for
// the device link and what its reports show, the toolkit's own dialogs
// behind the program file commands, and what screen readers see of the window
// beyond names.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devicelink/device_panel.h"
#include "editor/program_listing.h"
#include "window/qt/controls.h"
#include "window/qt/qt_window.h"
#include "window/qt/toolkit.h"
#include "../../tests/recording_device.h"
#include "qt_clicks.h"

using opgrid::window::Form1;
using opgrid::window::LineList;
using opgrid::window::QtWindow;

namespace {

using window_test::RecordingDevice;

// What the windowing system delivers to `widget` when the user clicks it or
// presses the space bar on it.
void QueueClick(QWidget *widget) {
  // The event carries the centre of the widget twice, in its own coordinates and in screen
  // coordinates, because a mouse event needs both to be consistent.
  const QPointF at = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(at);
  // The event queue takes ownership of a posted event, so nothing here deletes it. Posting only
  // queues it: the widget sees the click when the caller next lets the event loop run.
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier));
  // The last button argument is the set of buttons held after the event: the left one after a
  // press, none after a release.
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                      Qt::NoButton, Qt::NoModifier));
}

// Both halves of the key stroke are needed, since a Qt button is pressed down by the space key and
// clicks only when the key is released.
void QueueSpaceBar(QWidget *widget) {
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QCoreApplication::postEvent(widget, new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
  }
}

// Turns listing text from the model, with CR LF line ends, into the form that
// QPlainTextEdit::toPlainText() returns, with LF only, so that the two can be compared.
QString Shown(std::string text) {
  QString shown = QString::fromStdString(text);
  return shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

class Form1EventsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void appendsScrollTheSelectedLineIntoView();
  void appendingAddsOneRowAndNeverRefills();
  void controlsWithoutAnEventStartNothing();
  void typingIsTheListingTextUntilRebuilt();
  void inputDuringADeviceOperationIsDropped_data();
  void inputDuringADeviceOperationIsDropped();
  void messageBoxIsModalWithOkOnlyAndTakesItsKeyDuringAnOperation();
  void typedTextsReachTheJobsAndReportsTheirLabels();
  void closingQuestionHasTheThreeAnswers_data();
  void closingQuestionHasTheThreeAnswers();
  void openDialogFiltersProgramFiles();
  void screenReadersSeeAFrameWithTheLabelsTiedToWhatTheyName();

 private:
  template <typename T = QWidget>
  T *Find(const char *name) const {
    // Searches the whole tree below the form, so controls nested in a frame are found too. The
    // result is null if no child has the name or if the child of that name is not a T.
    return form_->findChild<T *>(QString::fromUtf8(name));
  }
  void Click(const char *name);
  void ClickGrid(int value);
  LineList *List1() const { return Find<LineList>("List1"); }
  LineList *List2() const { return Find<LineList>("List2"); }
  QPlainTextEdit *Text3() const { return Find<QPlainTextEdit>("Text3"); }
  QList<int> SelectedRows(LineList *list) const;

  const opgrid::editor::ProgramListing &Listing() const { return window_->Listing(); }

  std::unique_ptr<QtWindow> window_;
  Form1 *form_ = nullptr;
  RecordingDevice *panel_ = nullptr;
};

// Runs once before the first init(), because the toolkit must be prepared before any Form1 is
// built.
void Form1EventsTest::initTestCase() { opgrid::window::PrepareToolkit(); }

void Form1EventsTest::init() {
  window_ = std::make_unique<QtWindow>([this](opgrid::devicelink::WakeUp wake) {
    auto panel = std::make_unique<RecordingDevice>(std::move(wake));
    panel_ = panel.get();
    return panel;
  });
  form_ = &window_->Window();
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_));
}

// The raw pointers are cleared before the window that owns their targets is destroyed.
void Form1EventsTest::cleanup() {
  form_ = nullptr;
  panel_ = nullptr;
  window_.reset();
}

void Form1EventsTest::Click(const char *name) {
  auto *widget = Find<QAbstractButton>(name);
  QVERIFY2(widget != nullptr, name);
  QVERIFY2(widget->isVisible(), name);
  window_test::ClickButton(widget);
}

// The grid buttons are named after their value in upper-case hex, so 0x21 clicks "Grid21".
void Form1EventsTest::ClickGrid(int value) {
  const QString name = QStringLiteral("Grid") + QString::number(value, 16).toUpper();
  Click(qPrintable(name));
}

QList<int> Form1EventsTest::SelectedRows(LineList *list) const {
  QList<int> rows;
  for (const QModelIndex &index : list->selectionModel()->selectedIndexes()) rows << index.row();
  return rows;
}

void Form1EventsTest::appendsScrollTheSelectedLineIntoView() {
  // Sixty lines are more than the box can show, so the last one, row 59, is visible only if the
  // list scrolled. A top row above 0 confirms that.
  for (int i = 0; i < 60; ++i) ClickGrid(0x21);
  LineList *list = List1();
  QCOMPARE(SelectedRows(list), QList<int>{59});
  QVERIFY(list->TopRow() > 0);
  // visualRect() answers in viewport coordinates, the same as the viewport's own rect, and
  // contains() demands the whole line, not just a part of it.
  const QRect line = list->visualRect(list->model()->index(59, 0));
  QVERIFY2(list->viewport()->rect().contains(line), "the selected line is out of view");

  // A line the user scrolled away from comes back into view when selected.
  list->scrollTo(list->model()->index(0, 0));
  QCOMPARE(list->TopRow(), 0);
  // Appends and selects row 60 while the list stands at the top.
  ClickGrid(0x22);
  QVERIFY(list->viewport()->rect().contains(list->visualRect(list->model()->index(60, 0))));
}

void Form1EventsTest::appendingAddsOneRowAndNeverRefills() {
  // These rows are added before the spies are attached, so the counts below cover only the four
  // clicks that follow.
  for (int i = 0; i < 5; ++i) ClickGrid(0x40);
  QSignalSpy inserted1(List1()->model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy inserted2(List2()->model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed1(List1()->model(), &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset1(List1()->model(), &QAbstractItemModel::modelReset);
  QSignalSpy reset2(List2()->model(), &QAbstractItemModel::modelReset);
  ClickGrid(0x41);
  Click("Command115");  // "Zeile löschen"
  Click("Option2");
  Click("Option1");
  // The new grid click takes the lists from 5 to 6 rows with one insertion in each, and the
  // deletion brings them back to 5. Switching the view to and fro must add nothing to these
  // counts, and a refill would show up as a reset or as further insertions.
  QCOMPARE(inserted1.count(), 1);
  QCOMPARE(inserted2.count(), 1);
  QCOMPARE(removed1.count(), 1);
  QCOMPARE(reset1.count(), 0);
  QCOMPARE(reset2.count(), 0);
  QCOMPARE(List1()->count(), 5);
}

void Form1EventsTest::controlsWithoutAnEventStartNothing() {
  ClickGrid(0x11);
  ClickGrid(0x12);
  // List2 must be visible for the loop below, so the byte view is chosen first.
  Click("Option2");
  const std::vector<std::string> lines = Listing().ListingLines();
  const std::optional<int> selected = Listing().SelectedLine();
  // Drops whatever the setup caused, so that an empty record at the end speaks for the loop alone.
  panel_->calls.clear();

  QStringList names{"List2", "Text2", "Text4", "Frame1", "Line1"};
  for (QLabel *label : form_->findChildren<QLabel *>()) names << label->objectName();
  for (const QString &name : names) {
    QWidget *widget = Find(qPrintable(name));
    QVERIFY2(widget != nullptr && widget->isVisible(), qPrintable(name));
    QWidget *target = widget;
    // An item view receives its mouse events on the viewport; clicks sent to the outer widget
    // would miss the rows. Keys still go to the list itself.
    if (auto *list = qobject_cast<LineList *>(widget)) target = list->viewport();
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
    QTest::keyClicks(widget, "7");
    // Enter in the port box opens the port (the behaviour suite checks it).
    if (name != QLatin1String("Text2")) QTest::keyClick(widget, Qt::Key_Return);
  }
  // Five named controls and 23 labels. Without this count the test would also pass if the label
  // search found nothing.
  QCOMPARE(names.size(), 5 + 23);
  QVERIFY(panel_->calls.empty());
  QCOMPARE(Listing().ListingLines(), lines);
  QCOMPARE(Listing().SelectedLine(), selected);
  QCOMPARE(Listing().VisibleView(), opgrid::editor::View::ByteView);
  QCOMPARE(Listing().ListingText(), std::string());
}

void Form1EventsTest::typingIsTheListingTextUntilRebuilt() {
  ClickGrid(0x11);
  Click("Option3");
  const std::string rebuilt = "0: 11  Port=1\r\n\r\n";
  QCOMPARE(Listing().ListingText(), rebuilt);

  QPlainTextEdit *text = Text3();
  // The click gives the box the focus, but the caret may land anywhere near the first line.
  // Ctrl+Home then puts it at the very start, so the typed text comes before the rebuilt text.
  QTest::mouseClick(text->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClicks(text, "x");
  QTest::keyClick(text, Qt::Key_Return);
  QTest::keyClicks(text, "y ");
  // The user's line break reaches the model as CR LF.
  QCOMPARE(Listing().ListingText(), "x\r\ny " + rebuilt);

  // An echo appends to what the user typed, and is not handed back twice.
  ClickGrid(0x10);
  // The echo goes to the end, after the blank line that closes the rebuilt text, and the rebuild
  // further down moves that blank line behind both entries.
  const std::string echoed = "x\r\ny " + rebuilt + "1: 10   Port=0\r\n";
  QCOMPARE(Listing().ListingText(), echoed);
  QCOMPARE(text->toPlainText(), Shown(echoed));

  // Choosing the view again rebuilds the text and discards the typing.
  Click("Option3");
  const std::string again = "0: 11  Port=1\r\n1: 10   Port=0\r\n\r\n";
  QCOMPARE(Listing().ListingText(), again);
  QCOMPARE(text->toPlainText(), Shown(again));
}

void Form1EventsTest::inputDuringADeviceOperationIsDropped_data() {
  // Each row names the button that starts the operation, the button that then gets the input, and
  // whether that input is the space bar instead of a click. Only the second row uses the same
  // button for both, which changes the expected result at the end.
  QTest::addColumn<QString>("operationButton");
  QTest::addColumn<QString>("target");
  QTest::addColumn<bool>("byKey");
  QTest::newRow("grid click during a transfer") << "Command190" << "Grid11" << false;
  QTest::newRow("second YKV-Prog click during a transfer") << "Command190" << "Command190" << false;
  QTest::newRow("Zeile löschen during a reset") << "Command89" << "Command115" << false;
  QTest::newRow("space bar on a grid button during S2") << "Command90" << "Grid11" << true;
}

void Form1EventsTest::inputDuringADeviceOperationIsDropped() {
  QFETCH(QString, operationButton);
  QFETCH(QString, target);
  QFETCH(bool, byKey);
  // One line is needed beforehand: it gives "Zeile löschen" something to delete and sets the
  // address counter to 1, the value that must survive the operation.
  ClickGrid(0x12);
  auto *targetWidget = Find<QAbstractButton>(qPrintable(target));
  QVERIFY(targetWidget != nullptr);
  // The events are dispatched at once, while the operation still runs. Left in the queue, they
  // would arrive after it ended and be taken as normal input.
  const auto deliver = [&] {
    byKey ? QueueSpaceBar(targetWidget) : QueueClick(targetWidget);
    QCoreApplication::processEvents();
  };

  // The window takes no input while the device works, and it shows so; what
  // the user does meanwhile is gone when the operation ends.
  panel_->holds = true;
  // This click makes the one recorded call. The panel holds the operation open until Finish().
  Click(qPrintable(operationButton));
  QVERIFY(QApplication::overrideCursor() != nullptr);
  QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
  deliver();
  auto *port = Find<QLineEdit>("Text2");
  QTest::keyClicks(port, "7");
  QCOMPARE(port->text(), QStringLiteral("1"));
  panel_->Finish();
  // Gives any input that was merely delayed a chance to arrive, so the checks below tell dropped
  // input from postponed input.
  QCoreApplication::processEvents();
  QCOMPARE(QApplication::overrideCursor(), nullptr);
  QCOMPARE(panel_->calls.size(), std::size_t(1));
  QCOMPARE(Listing().AddressCounter(), 1);

  // The same input after the operation is taken.
  panel_->holds = false;
  deliver();
  if (target == operationButton) {
    QCOMPARE(panel_->calls.size(), std::size_t(2));
  } else {
    QCOMPARE(panel_->calls.size(), std::size_t(1));
    // Deleting the only line takes the counter from 1 to 0; a grid button adds a second line and
    // takes it to 2.
    QCOMPARE(Listing().AddressCounter(), target == "Command115" ? 0 : 2);
  }
}

void Form1EventsTest::messageBoxIsModalWithOkOnlyAndTakesItsKeyDuringAnOperation() {
  // A failed open shows its message box while the operation runs and the
  // window drops its own input; the box still takes the user's key.
  QString title;
  QString text;
  QMessageBox::StandardButtons buttons;
  int buttonCount = 0;
  bool modal = false;
  bool shown = false;
  bool tookKey = false;
  QTimer answerer;
  answerer.setInterval(10);
  connect(&answerer, &QTimer::timeout, this, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (box == nullptr || shown) return;
    shown = true;
    title = box->windowTitle();
    text = box->text();
    modal = box->isModal();
    buttons = box->standardButtons();
    buttonCount = int(box->buttons().size());
    QTest::keyClick(box, Qt::Key_Return);
    tookKey = !box->isVisible();
    if (!tookKey) box->done(0);  // so that a failure does not hang the test
  });
  answerer.start();
  panel_->holds = true;
  Click("Command188");
  panel_->Report(opgrid::devicelink::PortOpened{false});
  QVERIFY(QTest::qWaitFor([&] { return shown; }, 5000));
  QVERIFY(tookKey);
  QCOMPARE(title, QStringLiteral("opgrid"));
  QCOMPARE(text, QStringLiteral("Schnittstelle nicht verfügbar"));
  QVERIFY(modal);
  QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QCOMPARE(buttonCount, 1);
  // Its answer lets the open go on.
  QCOMPARE(panel_->calls, (std::vector<std::string>{"OpenPort(1)", "CalibrateClock"}));
  panel_->Finish();
  panel_->Finish();
  QVERIFY(QTest::qWaitFor([&] { return !window_->Logic().Busy(); }, 5000));
  QVERIFY(form_->findChildren<QMessageBox *>().isEmpty());  // dismissed and gone
}

void Form1EventsTest::typedTextsReachTheJobsAndReportsTheirLabels() {
  auto *port = Find<QLineEdit>("Text2");
  port->selectAll();
  QTest::keyClicks(port, "3");
  auto *pages = Find<QLineEdit>("Text4");
  pages->selectAll();
  QTest::keyClicks(pages, "12");
  panel_->holds = true;
  // The running job reports `what`; it and the jobs that follow it end.
  const auto report = [&](opgrid::devicelink::Report what) {
    std::visit([&](auto reported) { panel_->Report(reported); }, what);
    QVERIFY(QTest::qWaitFor(
        [&] {
          while (panel_->Running() > 0) panel_->Finish();
          return !window_->Logic().Busy();
        },
        5000));
  };
  Click("Command188");
  report(opgrid::devicelink::PortOpened{true});
  QCOMPARE(Find<QLabel>("Label11")->text(), QStringLiteral("geöffnet"));
  Click("Command90");
  report(opgrid::devicelink::OutputsRead{10});
  QCOMPARE(Find<QLabel>("Label21")->text(), QStringLiteral("A"));
  Click("Command197");
  report(opgrid::devicelink::OutputsRead{0});
  QCOMPARE(panel_->calls, (std::vector<std::string>{"OpenPort(3)", "CalibrateClock", "PressS2", "SelectPage(12)"}));
}

void Form1EventsTest::closingQuestionHasTheThreeAnswers_data() {
  QTest::addColumn<QString>("answer");  // a button's text, or empty for Esc
  QTest::addColumn<bool>("closes");
  QTest::newRow("Speichern, then a name") << "Speichern" << true;
  QTest::newRow("Verwerfen") << "Verwerfen" << true;
  QTest::newRow("Abbrechen") << "Abbrechen" << false;
  QTest::newRow("Esc") << "" << false;
}

void Form1EventsTest::closingQuestionHasTheThreeAnswers() {
  QFETCH(QString, answer);
  QFETCH(bool, closes);
  const QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("kept"));
  ClickGrid(0x11);
  QStringList buttons;
  QString title;
  QString text;
  QStringList filters;
  QTimer::singleShot(0, this, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    title = box->windowTitle();
    text = box->text();
    for (QAbstractButton *button : box->buttons()) buttons << button->text();
    if (answer.isEmpty()) {
      QTest::keyClick(box, Qt::Key_Escape);
      return;
    }
    if (answer == QStringLiteral("Speichern")) {
      QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        filters = dialog->nameFilters();
        dialog->selectFile(file);
        QMetaObject::invokeMethod(dialog, "accept");
      });
    }
    for (QAbstractButton *button : box->buttons()) {
      if (button->text() == answer) button->click();
    }
  });
  form_->close();
  QCOMPARE(title, QStringLiteral("opgrid"));
  QCOMPARE(text, QStringLiteral("Das Programm wurde geändert. Speichern?"));
  buttons.sort();
  QCOMPARE(buttons, (QStringList{"Abbrechen", "Speichern", "Verwerfen"}));
  QCOMPARE(panel_->calls, closes ? std::vector<std::string>{"ClosePortForExit"} : std::vector<std::string>{});
  // The window goes once the port is closed.
  if (closes) {
    QVERIFY(QTest::qWaitFor([&] { return !form_->isVisible(); }, 5000));
  } else {
    QVERIFY(form_->isVisible());
  }
  if (answer == QStringLiteral("Speichern")) {
    QCOMPARE(filters, QStringList{"Intel-HEX (*.hex)"});
    // The dialog adds the extension to a name typed without one.
    QVERIFY(QFile::exists(file + QStringLiteral(".hex")));
  }
}

void Form1EventsTest::openDialogFiltersProgramFiles() {
  const QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("two.hex"));
  QFile out(file);
  QVERIFY(out.open(QIODevice::WriteOnly));
  // An Intel HEX record with one data byte, 12, at address 0000, followed by the end record. The
  // checksum brings the sum of the bytes to 00 modulo 256: 01 + 12 = 13, and 13 + ED = 100 in hex.
  out.write(":0100000012ED\r\n:00000001FF\r\n");
  // Closing writes the buffered data out, so the window reads a complete file.
  out.close();
  QString title;
  QStringList filters;
  bool existingOnly = false;
  QTimer::singleShot(0, this, [&] {
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
    existingOnly = dialog->fileMode() == QFileDialog::ExistingFile;
    dialog->selectFile(file);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  // The shortcut opens the dialog and returns only after the timer above has accepted it, so the
  // file is already loaded in the checks that follow.
  QTest::keyClick(Find<LineList>("List1"), Qt::Key_O, Qt::ControlModifier);
  QCOMPARE(title, QStringLiteral("Programm öffnen"));
  QCOMPARE(filters, QStringList{"Intel-HEX (*.hex)"});
  QVERIFY(existingOnly);
  // The data byte 12 at address 0 has become the first line of the listing.
  QCOMPARE(Find<LineList>("List1")->LineAt(0), QStringLiteral("0: 12  Port=2"));
  QCOMPARE(form_->windowTitle(), QStringLiteral("two.hex – YKV-PROGRAMMIERHILFE 2"));
}

void Form1EventsTest::screenReadersSeeAFrameWithTheLabelsTiedToWhatTheyName() {
  // A frame (AT-SPI's "frame"), as a main window is, not a filler.
  QAccessibleInterface *window = QAccessible::queryAccessibleInterface(form_);
  QVERIFY(window != nullptr);
  QCOMPARE(window->role(), QAccessible::Window);
  // The labels of a control, as AT-SPI's "labelled by" hands them on.
  const auto labels = [](QWidget *control) {
    QStringList texts;
    for (const auto &[label, relation] : QAccessible::queryAccessibleInterface(control)->relations(QAccessible::Label)) {
      texts << label->text(QAccessible::Name);
    }
    return texts;
  };
  QCOMPARE(labels(Find("Text2")), (QStringList{"COM", "geschlossen"}));
  QCOMPARE(labels(Find("Label21")), QStringList{"YKV:"});
}

QTEST_MAIN(Form1EventsTest)
#include "form1_events_test.moc"
