// SPDX-License-Identifier: MIT
// Preloaded (LD_PRELOAD) into an installed opgrid started offscreen: once the
// window is shown it is closed as a user would close it, which makes the
// program load lineio (the closing releases the port). At exit the shim
// prints "lineio=<path>" for the lineio the program loaded, or "lineio=none".
// A message box (lineio or a routine not found) is printed as
// "message=<text>" and ends the process with status 3.
#include <link.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int FindLineio(dl_phdr_info *info, size_t, void *found) {
  const char *name = info->dlpi_name;
  if (name != nullptr && std::strstr(name, "liblineio.so") != nullptr) *static_cast<std::string *>(found) = name;
  return 0;
}

struct ReportAtExit {
  ~ReportAtExit() {
    std::string found;
    dl_iterate_phdr(&FindLineio, &found);
    std::printf("lineio=%s\n", found.empty() ? "none" : found.c_str());
    std::fflush(stdout);
  }
} reportAtExit;

void CloseTheWindowOnceShown() {
  auto *poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [] {
    static bool closed = false;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
      if (!widget->isVisible()) continue;
      if (auto *box = qobject_cast<QMessageBox *>(widget)) {
        std::printf("message=%s\n", box->text().toUtf8().constData());
        std::fflush(stdout);
        std::_Exit(3);
      }
      if (!closed) {
        closed = true;
        widget->close();
      }
    }
  });
  poll->start(200);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(CloseTheWindowOnceShown)
