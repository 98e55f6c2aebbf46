// SPDX-License-Identifier: MIT
// opgrid on Windows: the main window over the system's own controls and its
// message loop; the program ends when the window has been destroyed. The
// command line names at most one program file to open at start, or one of
// the commands that print and end without a window (command_line.h).
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "commandline/command_line.h"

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

// The standard handle `which`, or the console of the program that started
// this one: a program for the window subsystem has no console of its own.
HANDLE OutputHandle(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) return handle;
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return nullptr;
  handle = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// Writes `utf8` (lines ended by LF) to `handle`: as wide text to a console,
// as UTF-8 with CR LF line ends to a file or a pipe. False when nothing
// could take it.
bool WriteOut(HANDLE handle, const std::string &utf8) {
  if (utf8.empty()) return true;
  if (handle == nullptr) return false;
  DWORD mode = 0;
  if (GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode)) {
    const std::wstring wide = opgrid::window::win32::WideFromUtf8(utf8);
    DWORD written = 0;
    return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
  }
  std::string text;
  for (const char c : utf8) {
    if (c == '\n') text += '\r';
    text += c;
  }
  DWORD written = 0;
  return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 &&
         written == text.size();
}

// Runs a command that ends without a window and prints to the console it
// was started from; started without one (from the desktop), it shows what it
// would have printed in a message box. A refused command line is always
// answered in a message box, as a program of the desktop does.
int RunOnConsole(const opgrid::commandline::CommandLine &commandLine) {
  namespace window = opgrid::window;
  std::ostringstream out;
  std::ostringstream err;
  const int status = opgrid::commandline::RunWithoutWindow(commandLine, out, err);
  const bool printed = commandLine.mode != opgrid::commandline::Mode::Refused &&
                       WriteOut(OutputHandle(STD_OUTPUT_HANDLE), out.str()) &&
                       WriteOut(OutputHandle(STD_ERROR_HANDLE), err.str());
  if (!printed) {
    const std::string text = out.str() + err.str();
    MessageBoxW(nullptr, window::win32::WideFromUtf8(text).c_str(),
                window::win32::WideFromUtf8(window::kProgramName).c_str(),
                MB_OK | (status == 0 ? MB_ICONINFORMATION : MB_ICONERROR));
  }
  return status;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
  namespace window = opgrid::window;
  const opgrid::commandline::CommandLine start = opgrid::commandline::ReadCommandLine(Arguments());
  if (opgrid::commandline::RunsWithoutWindow(start.mode)) return RunOnConsole(start);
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
          if (program.PreTranslate(message)) continue;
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
