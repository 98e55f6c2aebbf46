// opgrid: the programming aid's one window, its program model and the device
// link. It takes no settings from its command line or its environment.
#include <QApplication>

#include "window/qt/qt_window.h"
#include "window/qt/toolkit.h"

int main() {
  // Qt is given the program's name only, so no option on the command line
  // changes what the program does.
  static int argc = 1;
  static char name[] = "opgrid";
  static char *argv[] = {name, nullptr};
  QApplication::setApplicationName(QString::fromLatin1(name));
  QApplication app(argc, argv);
  opgrid::window::PrepareToolkit();

  opgrid::window::QtWindow window;
  window.Window().show();
  return QApplication::exec();
}
