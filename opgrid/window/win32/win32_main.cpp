// opgrid on Windows: the main window over the system's own controls and its
// message loop; the program ends when the window has been destroyed.
#include <windows.h>

#include "window/win32/win32_window.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
  opgrid::window::win32::DeclareDpiAware();
  static bool destroyed = false;
  opgrid::window::win32::Win32Window window([] {
    destroyed = true;
    PostQuitMessage(0);
  });
  opgrid::window::win32::Form &form = window.Window();
  if (form.Handle() == nullptr) return 1;
  form.Show(showCommand);
  // The window closes from a task of the device thread once the port is
  // closed; the loop ends when the window is gone, also where the quit
  // message does not wake a waiting GetMessage (seen under Wine).
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return 0;
      if (form.PreTranslate(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (destroyed) return 0;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
  }
}
