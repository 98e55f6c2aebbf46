// opgrid: the programming aid's one window, its program model and the device
// link. It takes no settings from its command line or its environment.
#include <QApplication>
#include <memory>

#include "devicelink/device_panel.h"
#include "editor/program_listing.h"
#include "window/form1.h"
#include "window/toolkit.h"

int main() {
  // Qt is given the program's name only, so no option on the command line
  // changes what the program does.
  static int argc = 1;
  static char name[] = "opgrid";
  static char *argv[] = {name, nullptr};
  QApplication::setApplicationName(QString::fromLatin1(name));
  QApplication app(argc, argv);
  opgrid::window::PrepareToolkit();

  opgrid::editor::ProgramListing listing;
  opgrid::window::Form1 form(listing);
  const std::unique_ptr<opgrid::devicelink::DevicePanel> panel = opgrid::devicelink::CreateDeviceLink(form, listing);
  form.SetDevicePanel(panel.get());
  form.show();
  const int status = QApplication::exec();
  form.SetDevicePanel(nullptr);
  return status;
}
