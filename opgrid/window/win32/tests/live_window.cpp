// SPDX-License-Identifier: MIT
// The Windows window during a transfer, for a check from outside the process
// (opgrid/devicelink/tests/live_window_test.py --wine): builds the window and
// the program's device link with the real lineio.dll beside it, keys in a
// program of 20 instructions on COM1 and runs the window's message loop as
// the program does until the window is closed. It prints, one line each:
//   Label11=<the port state after the open>
//   window=<the X window of the window, as Wine made it>
//   message=<caption>|<text>|<number of buttons> for every message box
//   (answered with OK at once), question=<text> for every question (answered
//   with its second button: "Nein", or "Verwerfen" before the close)
#include <windows.h>

#include <cstdio>
#include <string>

#include "harness.h"
#include "window/win32/win32_window.h"

namespace {

using namespace win32_test;

bool destroyed = false;

void Print(const std::string &line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main() {
  opgrid::window::win32::DeclareDpiAware();
  opgrid::window::win32::Win32Window window([] { destroyed = true; });
  opgrid::window::win32::Form &form = window.Window();
  if (form.Handle() == nullptr) return 1;
  form.Show(SW_SHOWNORMAL);
  MessageBoxAnswerer answerer;
  std::size_t printed = 0;

  auto pumpUntil = [&](auto done) {
    for (;;) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (form.Handle() != nullptr && form.PreTranslate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      for (; printed < answerer.Boxes().size(); ++printed) {
        const MessageBoxAnswerer::Box &box = answerer.Boxes()[printed];
        // A box with more than one button is a question (the one before
        // closing with unsaved changes is answered "Verwerfen").
        if (box.buttons.size() > 1) {
          Print("question=" + box.text);
        } else {
          Print("message=" + box.caption + "|" + box.text + "|" + std::to_string(box.buttons.size()));
        }
      }
      if (done()) return;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  };

  for (int round = 0; round < 4; ++round) {
    for (const char *name : {"Grid11", "Grid28", "Grid10", "Grid28", "Grid34"}) Click(form.Control(name));
  }
  Click(form.Control("Command188"));
  pumpUntil([&] { return !window.Logic().Busy(); });
  Print("Label11=" + WindowText(form.Control("Label11")));
  const auto xWindow = reinterpret_cast<std::uintptr_t>(GetPropA(form.Handle(), "__wine_x11_whole_window"));
  Print("window=" + std::to_string(xWindow));
  Click(form.Control("Command190"));
  pumpUntil([] { return destroyed; });
  return 0;
}
