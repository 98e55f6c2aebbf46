// SPDX-License-Identifier: MIT
// opgrid on Windows: the main window over the system's own controls and its
// message loop; the program ends when the window has been destroyed. The
// command line names at most one program file to open at start.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <filesystem>
#include <vector>

#include "window/win32/text_encoding.h"
#include "window/win32/win32_window.h"

namespace {

// The arguments after the program's name, split as the system splits a
// command line, with their wide names.
std::vector<std::filesystem::path> Arguments() {
  std::vector<std::filesystem::path> arguments;
  int count = 0;
  LPWSTR *words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(std::wstring(words[i]));
  LocalFree(words);
  return arguments;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
  namespace window = opgrid::window;
  const window::StartArguments start = window::ReadStartArguments(Arguments());
  if (!start.valid) {
    MessageBoxW(nullptr, window::win32::WideFromUtf8(window::kUsage).c_str(),
                window::win32::WideFromUtf8(window::kProgramName).c_str(), MB_OK | MB_ICONERROR);
    return 2;
  }
  // The program is aware of each monitor's DPI through its manifest
  // (packaging/windows/opgrid.manifest), not through a call at run time.
  // Screen readers reach the controls' objects through COM.
  const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  static bool destroyed = false;
  int status = 0;
  {
    window::win32::Win32Window program([] {
      destroyed = true;
      PostQuitMessage(0);
    });
    window::win32::Form &form = program.Window();
    if (form.Handle() != nullptr) {
      form.Show(showCommand);
      // Opened once the window shows, so that a message about a bad file
      // stands over it.
      if (start.file) form.Perform(window::OpenFileAction(*start.file));
      // The window closes from a task of the device thread once the port is
      // closed; the loop ends when the window is gone, also where the quit
      // message does not wake a waiting GetMessage (seen under Wine).
      bool running = true;
      while (running) {
        MSG message;
        while (running && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
          if (message.message == WM_QUIT) {
            running = false;
            break;
          }
          if (form.PreTranslate(message)) continue;
          TranslateMessage(&message);
          DispatchMessageW(&message);
        }
        if (destroyed) running = false;
        if (running) MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
      }
    } else {
      status = 1;
    }
  }
  if (com) CoUninitialize();
  return status;
}
