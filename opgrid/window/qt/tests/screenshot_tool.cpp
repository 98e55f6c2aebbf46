// SPDX-License-Identifier: MIT
// Builds the window with a short program entered through its own buttons and
// saves the window's client area as a PNG: opgrid_screenshot <file.png>.
// With --simulation it opens the simulation window beside it, steps the
// program in it and saves the part of the screen that shows both windows
// with their frames (run it under a window manager).
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <cstdio>
#include <cstring>

#include "window/qt/qt_window.h"
#include "window/qt/toolkit.h"

namespace {

void Settle() {
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QTest::qWait(25);
  }
}

}  // namespace

int main(int argc, char *argv[]) {
  const bool simulation = argc == 3 && std::strcmp(argv[1], "--simulation") == 0;
  if (argc != 2 && !simulation) {
    std::fprintf(stderr, "usage: %s [--simulation] <file.png>\n", argv[0]);
    return 2;
  }
  const char *file = argv[argc - 1];
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("opgrid"));
  opgrid::window::PrepareToolkit();

  opgrid::window::QtWindow window;
  opgrid::window::Form1 &form = window.Window();
  form.show();
  // A blinking output: Port=1, wait, Port=0, wait, back to the start.
  for (const char *name : {"Grid11", "Grid28", "Grid10", "Grid28", "Grid34"}) {
    if (auto *button = form.findChild<QPushButton *>(QString::fromLatin1(name))) button->click();
  }
  Settle();
  if (!simulation) {
    if (!form.grab().save(QString::fromLocal8Bit(file), "PNG")) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file);
      return 1;
    }
    return 0;
  }

  // F5, then Schritt through one round of the blinker and on to Port=1.
  form.Perform(opgrid::window::KeyAction("List1", opgrid::window::Key::F5));
  opgrid::window::SimulationForm *shown = window.Simulation().Shown();
  if (shown == nullptr) {
    std::fprintf(stderr, "%s: the simulation window did not open\n", argv[0]);
    return 1;
  }
  for (int i = 0; i < 6; ++i) shown->Perform(opgrid::simulator::ClickAction("Step"));
  Settle();
  const QRect both = form.frameGeometry().united(shown->frameGeometry());
  if (!form.screen()->grabWindow(0, both.x(), both.y(), both.width(), both.height()).save(QString::fromLocal8Bit(file),
                                                                                           "PNG")) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file);
    return 1;
  }
  return 0;
}
