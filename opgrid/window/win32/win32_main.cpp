// opgrid on Windows: the main window over the system's own controls and its
// message loop; the program ends when the window has been destroyed.
#include <windows.h>

#include "window/win32/win32_window.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
  opgrid::window::win32::DeclareDpiAware();
  opgrid::window::win32::Win32Window window([] { PostQuitMessage(0); });
  opgrid::window::win32::Form &form = window.Window();
  if (form.Handle() == nullptr) return 1;
  form.Show(showCommand);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (form.PreTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
