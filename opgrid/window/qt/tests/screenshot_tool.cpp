// SPDX-License-Identifier: MIT
// Builds the window with a short program entered through its own buttons and
// saves the window's client area as a PNG: opgrid_screenshot <file.png>.
#include <QApplication>
#include <QPushButton>
#include <cstdio>

#include "window/qt/qt_window.h"
#include "window/qt/toolkit.h"

int main(int argc, char *argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <file.png>\n", argv[0]);
    return 2;
  }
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
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  if (!form.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
