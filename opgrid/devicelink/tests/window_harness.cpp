// SPDX-License-Identifier: MIT
// A test-side stand-in for opgrid's main(): it builds the same window and
// device link through the same composition, then drives the window as a user would, one step per
// argument, and prints what it sees on standard output, one line each.
//
//   click:NAME        click the button whose object name is NAME
//   text:NAME=VALUE   type VALUE into the text box NAME (replacing its text)
//   compose:VALUE     click the grid button of the instruction with that byte
//                     value (decimal)
//   show:NAME         print NAME=<the caption or text of NAME>
//   loaded            print loaded=1 if any liblineio.so.1 is loaded, else loaded=0
//   answer:NAME=N     tell the lineio double to answer N to NAME (double only)
//   record            print the double's calls (call=<call>@<ms>) and clock=<ms>
//   probe:PATH        print probe=free if PATH can be opened and locked
//                     exclusively by another open, else probe=held
//   close             close the window as the user would
//   reply:yes|no      the answer to later questions (no until told)
//   start:NAME        click the button NAME and go on at once, while the
//                     operation it starts runs
//   serve             print window=<the window's native id> and run the
//                     event loop until the window has closed (for a check
//                     from outside the process)
//
// Every message box is printed, each time it is shown, as
// message=<caption>|<text>|<number of buttons> (a line break in the text as
// \\n) and dismissed with its OK button; a question with its "Ja" or "Nein"
// button. After the last step the window is
// closed if it is still open. The exit status is the program's.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QEvent>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

#include "editor/instruction_catalogue.h"
#include "fake_lineio.h"
#include "window/qt/qt_window.h"
#include "window/qt/toolkit.h"

namespace {

bool replyYes = false;
opgrid::window::WindowLogic *logic = nullptr;

// The device operations run on the device thread while the window's event
// loop runs on: each step that may start one waits here until it has ended
// (and the window has closed, for "close").
void WaitWhileBusy(QWidget &window, bool untilClosed) {
  while (logic->Busy() && !(untilClosed && !window.isVisible())) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  QCoreApplication::processEvents();
}

// One line each: a line break inside is written as \n.
void Print(std::string line) {
  for (std::size_t at = 0; (at = line.find('\n', at)) != std::string::npos; at += 2) line.replace(at, 1, "\\n");
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void Fail(const std::string &why) {
  Print("harness-error=" + why);
  std::fflush(stdout);
  std::_Exit(99);
}

void *LoadedLineio() { return dlopen("liblineio.so.1", RTLD_NOW | RTLD_NOLOAD); }

fake_lineio::State &Fake() {
  void *library = LoadedLineio();
  if (library == nullptr) Fail("lineio is not loaded");
  auto state = reinterpret_cast<FakeLineioStateFunction>(dlsym(library, kFakeLineioStateFunction));
  if (state == nullptr) Fail("lineio is not the test double");
  return *state();
}

template <typename Widget>
Widget *Find(QWidget &window, const QString &name) {
  auto *widget = window.findChild<Widget *>(name);
  if (widget == nullptr) Fail("no control " + name.toStdString());
  return widget;
}

// Prints each message box each time it is shown and presses its OK button
// once the box's own event loop runs. Every showing counts, also of a box at
// the address of one shown before (a box on the stack of the same caller).
class MessageBoxWatcher final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject *object, QEvent *event) override {
    auto *box = qobject_cast<QMessageBox *>(object);
    if (box != nullptr && event->type() == QEvent::Show && !event->spontaneous()) {
      QTimer::singleShot(0, box, [box] {
        // Closing the window over a composed program asks first; the
        // program is not kept.
        for (QAbstractButton *button : box->buttons()) {
          if (button->text() != QStringLiteral("Verwerfen")) continue;
          Print("question=" + box->text().toStdString());
          button->click();
          return;
        }
        Print("message=" + box->windowTitle().toStdString() + "|" + box->text().toStdString() + "|" +
              std::to_string(box->buttons().size()));
        if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
          QAbstractButton *no = box->button(QMessageBox::No);
          if (no == nullptr) Fail("the question has no \"Nein\" button");
          Print("buttons=" + yes->text().toStdString() + "|" + no->text().toStdString());
          (replyYes ? yes : no)->click();
          return;
        }
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        if (ok == nullptr) Fail("the message box has no OK button");
        ok->click();
      });
    }
    return false;
  }
};

void Compose(QWidget &window, int value) {
  QString caption;
  for (const auto &entry : opgrid::editor::InstructionCatalogue()) {
    if (entry.value == value) caption = QString::fromUtf8(entry.caption.data(), qsizetype(entry.caption.size()));
  }
  for (QPushButton *button : window.findChildren<QPushButton *>()) {
    if (button->isVisible() && button->text() == caption) {
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
  }
  Fail("no grid button for " + std::to_string(value));
}

void Step(QWidget &window, const std::string &step) {
  const auto colon = step.find(':');
  const std::string verb = step.substr(0, colon);
  const std::string rest = colon == std::string::npos ? "" : step.substr(colon + 1);
  const auto equals = rest.find('=');
  const QString name = QString::fromStdString(rest.substr(0, equals));
  const std::string value = equals == std::string::npos ? "" : rest.substr(equals + 1);

  if (verb == "click") {
    QTest::mouseClick(Find<QAbstractButton>(window, name), Qt::LeftButton);
    WaitWhileBusy(window, false);
  } else if (verb == "text") {
    auto *edit = Find<QLineEdit>(window, name);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(value));
  } else if (verb == "compose") {
    Compose(window, std::stoi(rest));
  } else if (verb == "show") {
    if (auto *label = window.findChild<QLabel *>(name)) {
      Print(rest + "=" + label->text().toStdString());
    } else {
      Print(rest + "=" + Find<QLineEdit>(window, name)->text().toStdString());
    }
  } else if (verb == "loaded") {
    void *library = LoadedLineio();
    Print(std::string("loaded=") + (library != nullptr ? "1" : "0"));
    if (library != nullptr) dlclose(library);
  } else if (verb == "answer") {
    Fake().answers[name.toStdString()] = std::stoi(value);
  } else if (verb == "record") {
    for (const auto &call : Fake().calls) Print("call=" + call.Text() + "@" + std::to_string(call.atMs));
    Print("clock=" + std::to_string(Fake().clockMs));
  } else if (verb == "probe") {
    const int fd = open(rest.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    Print(std::string("probe=") + (free ? "free" : "held"));
  } else if (verb == "reply") {
    replyYes = rest == "yes";
  } else if (verb == "start") {
    QTest::mouseClick(Find<QAbstractButton>(window, name), Qt::LeftButton);
  } else if (verb == "serve") {
    Print("window=" + std::to_string(window.winId()));
    while (window.isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  } else if (verb == "close") {
    window.close();
    WaitWhileBusy(window, true);
  } else {
    Fail("unknown step " + step);
  }
}

}  // namespace

int main(int argc, char **argv) {
  QApplication::setApplicationName(QStringLiteral("opgrid"));
  QApplication app(argc, argv);
  opgrid::window::PrepareToolkit();
  opgrid::window::QtWindow program;
  opgrid::window::Form1 &window = program.Window();
  logic = &program.Logic();
  window.show();

  app.installEventFilter(new MessageBoxWatcher(&app));
  QTimer::singleShot(0, &window, [&] {
    for (int i = 1; i < argc; ++i) Step(window, argv[i]);
    if (window.isVisible()) window.close();
  });
  return app.exec();
}
