// SPDX-License-Identifier: MIT
// opgrid: the programming aid's one window, its program model and the device
// link. Its command line names at most one program file to open at start, or
// one of the commands that print and end without a window (command_line.h);
// it takes no settings from it or the environment.
#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <iostream>
#include <vector>

#include "commandline/command_line.h"
#include "window/qt/qt_window.h"
#include "window/qt/toolkit.h"

int main(int argc, char **argv) {
  std::vector<std::filesystem::path> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const opgrid::commandline::CommandLine start = opgrid::commandline::ReadCommandLine(arguments);
  // These need no display: they are done before the toolkit starts.
  if (opgrid::commandline::RunsWithoutWindow(start.mode)) {
    return opgrid::commandline::RunWithoutWindow(start, std::cout, std::cerr);
  }

  // Qt is given the program's name only, so no option on the command line
  // changes what the program does.
  static int qtArgc = 1;
  static char name[] = "opgrid";
  static char *qtArgv[] = {name, nullptr};
  QApplication::setApplicationName(QString::fromLatin1(name));
  QApplication app(qtArgc, qtArgv);
  // The desktop matches the window to its desktop entry, and so to its icon,
  // by this name (Wayland has no other way).
  QGuiApplication::setDesktopFileName(QStringLiteral("org.opgrid.opgrid"));
  opgrid::window::PrepareToolkit();

  opgrid::window::QtWindow window;
  window.Window().show();
  if (start.file) {
    // Opened once the window shows, so that a message about a bad file
    // stands over it.
    QTimer::singleShot(0, &window.Window(),
                       [&window, file = *start.file] { window.Window().Perform(opgrid::window::OpenFileAction(file)); });
  }
  return QApplication::exec();
}
