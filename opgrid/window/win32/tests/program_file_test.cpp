// SPDX-License-Identifier: MIT
// The program file commands with the system's own dialogs (the question
// before a changed program is lost, the open and save dialogs) and, end to
// end, a program saved here and opened again by opgrid.exe started with the
// file on its command line. The behaviour suite covers the commands
// themselves with scripted dialogs.
#include <gtest/gtest.h>
#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../../editor/tests/test_folder.h"
#include "harness.h"
#include "window/layout_table.h"

namespace {

using namespace win32_test;
using opgrid::editor::testing::TestFolder;
using Lines = std::vector<std::string>;

// Answers the first file dialog of this thread from a timer inside its loop:
// notes its title and its filter, types `name` as the file name and presses
// OK (or Cancel when `name` is empty).
class FileDialogAnswerer {
 public:
  explicit FileDialogAnswerer(std::wstring name) {
    Current() = this;
    name_ = std::move(name);
    timer_ = SetTimer(nullptr, 0, 50, &OnTimer);
  }
  ~FileDialogAnswerer() {
    KillTimer(nullptr, timer_);
    Current() = nullptr;
  }
  FileDialogAnswerer(const FileDialogAnswerer &) = delete;
  FileDialogAnswerer &operator=(const FileDialogAnswerer &) = delete;

  std::string title;
  std::string filter;
  int shown = 0;

 private:
  static FileDialogAnswerer *&Current() {
    static FileDialogAnswerer *current = nullptr;
    return current;
  }
  static BOOL CALLBACK Answer(HWND window, LPARAM) {
    FileDialogAnswerer *answerer = Current();
    if (answerer == nullptr || ClassName(window) != "#32770" || !IsWindowVisible(window)) return TRUE;
    if (GetDlgItem(window, cmb13) == nullptr && GetDlgItem(window, edt1) == nullptr) return TRUE;
    ++answerer->shown;
    answerer->title = WindowText(window);
    answerer->filter = WindowText(GetDlgItem(window, cmb1));
    if (answerer->name_.empty()) {
      PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    } else {
      SetDlgItemTextW(window, GetDlgItem(window, cmb13) != nullptr ? cmb13 : edt1, answerer->name_.c_str());
      PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    answerer->name_.clear();
    return FALSE;
  }
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (Current() != nullptr && Current()->shown == 0) EnumThreadWindows(GetCurrentThreadId(), &Answer, 0);
  }

  std::wstring name_;
  UINT_PTR timer_ = 0;
};

// Ctrl with a letter (and Shift), through the program's own message loop.
void PressShortcut(opgrid::window::win32::Form &form, char key, bool shift) {
  BYTE saved[256] = {};
  GetKeyboardState(saved);
  BYTE held[256];
  std::copy(std::begin(saved), std::end(saved), held);
  held[VK_CONTROL] = 0x80;
  held[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(held);
  PostMessageW(form.Control("List1"), WM_KEYDOWN, static_cast<WPARAM>(key), 1);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (form.PreTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  SetKeyboardState(saved);
}

using ProgramFileTest = WindowTest;

TEST_F(ProgramFileTest, TheClosingQuestionIsTheSystemsBoxWithTheThreeAnswers) {
  Click(Control("Grid11"));
  MessageBoxAnswerer answerer;
  SendMessageW(form_->Handle(), WM_CLOSE, 0, 0);
  ASSERT_EQ(answerer.Boxes().size(), 1u);
  const MessageBoxAnswerer::Box &box = answerer.Boxes()[0];
  EXPECT_EQ(box.caption, "opgrid");
  EXPECT_EQ(box.text, "Das Programm wurde geändert. Speichern?");
  EXPECT_EQ(box.buttons, (Lines{"Speichern", "Verwerfen", "Abbrechen"}));
  EXPECT_EQ(box.owner, form_->Handle());
  // The box was closed without one of the three answers: the window stays.
  EXPECT_NE(form_->Handle(), nullptr);
  EXPECT_EQ(ListEntries(Control("List1")), Lines{"0: 11  Port=1"});
}

TEST_F(ProgramFileTest, SaveAndOpenTakeTheNameFromTheSystemsDialogs) {
  const TestFolder folder;
  Click(Control("Grid11"));
  Click(Control("Grid10"));
  {
    // A name typed without its extension gets ".hex".
    FileDialogAnswerer answerer((folder / "blink").wstring());
    PressShortcut(*form_, 'S', false);
    EXPECT_EQ(answerer.shown, 1);
    EXPECT_EQ(answerer.title, "Speichern unter");
    EXPECT_EQ(answerer.filter, "Intel-HEX (*.hex)");
  }
  ASSERT_TRUE(std::filesystem::exists(folder / "blink.hex"));
  EXPECT_EQ(WindowText(form_->Handle()), "blink.hex – YKV-PROGRAMMIERHILFE 2");

  Click(Control("Command114"));
  {
    FileDialogAnswerer answerer((folder / "blink.hex").wstring());
    PressShortcut(*form_, 'O', false);
    EXPECT_EQ(answerer.shown, 1);
    EXPECT_EQ(answerer.title, "Programm öffnen");
    EXPECT_EQ(answerer.filter, "Intel-HEX (*.hex)");
  }
  EXPECT_EQ(ListEntries(Control("List1")), (Lines{"0: 11  Port=1", "1: 10   Port=0"}));
  {
    // A cancelled dialog changes nothing.
    FileDialogAnswerer answerer(L"");
    PressShortcut(*form_, 'S', true);
    EXPECT_EQ(answerer.shown, 1);
  }
  EXPECT_EQ(WindowText(form_->Handle()), "blink.hex – YKV-PROGRAMMIERHILFE 2");
}

// --- opgrid.exe started with a program file ------------------------------------------

struct OtherWindow {
  DWORD process;
  HWND found = nullptr;
};

BOOL CALLBACK FindProgramWindow(HWND window, LPARAM data) {
  auto *search = reinterpret_cast<OtherWindow *>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search->process || ClassName(window) != "OpgridForm1" || !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

// A control's text asked for with WM_GETTEXT, which GetWindowText does not
// send to a window of another process.
std::string TextOf(HWND control) {
  const auto length = static_cast<std::size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(length + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      SendMessageW(control, WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(text.data()))));
  return Utf8FromWide(text);
}

template <typename Condition>
bool WaitFor(Condition condition) {
  for (int i = 0; i < 400; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST_F(ProgramFileTest, OpgridStartedWithASavedProgramShowsItsViewsByteForByte) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::filesystem::path program = std::filesystem::path(self).parent_path() / "opgrid.exe";
  ASSERT_TRUE(std::filesystem::exists(program)) << "opgrid.exe is to be placed beside the tests";

  // A program with the FF pair, echoed lines and a deleted odd FF, saved.
  const TestFolder folder;
  const std::filesystem::path file = folder.Path() / std::filesystem::path(u8"über drei.hex");
  for (const char *button : {"Grid11", "Command195", "Grid10", "GridDC", "Grid2A", "Grid10", "Command195",
                             "Command115", "GridE0"}) {
    Click(Control(button));
  }
  {
    FileDialogAnswerer answerer(file.wstring());
    PressShortcut(*form_, 'S', false);
  }
  ASSERT_TRUE(std::filesystem::exists(file));
  const Lines listing = ListEntries(Control("List1"));
  const Lines bytes = ListEntries(Control("List2"));
  const std::string echoed = WindowText(Control("Text3"));
  Click(Control("Option3"));
  const std::string text = WindowText(Control("Text3"));
  const int option3 = GetDlgCtrlID(Control("Option3"));
  const int list1 = GetDlgCtrlID(Control("List1"));
  const int list2 = GetDlgCtrlID(Control("List2"));
  const int text3 = GetDlgCtrlID(Control("Text3"));
  CloseWindow();  // unchanged since the save: no question; gone once the port is closed
  ASSERT_EQ(form_->Handle(), nullptr);

  std::wstring commandLine = L"\"" + program.wstring() + L"\" \"" + file.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             folder.Path().c_str(), &startup, &started));
  OtherWindow other{started.dwProcessId};
  const bool opened = WaitFor([&] {
    other.found = nullptr;
    EnumWindows(&FindProgramWindow, reinterpret_cast<LPARAM>(&other));
    return other.found != nullptr && WindowText(other.found) == "über drei.hex – YKV-PROGRAMMIERHILFE 2";
  });
  EXPECT_TRUE(opened) << "no window of opgrid.exe with the file's name in its caption: "
                      << (other.found != nullptr ? WindowText(other.found) : std::string("no window at all"));
  if (opened) {
    EXPECT_EQ(ListEntries(GetDlgItem(other.found, list1)), listing);
    EXPECT_EQ(ListEntries(GetDlgItem(other.found, list2)), bytes);
    EXPECT_EQ(SendMessageW(GetDlgItem(other.found, list1), LB_GETCURSEL, 0, 0),
              static_cast<LRESULT>(listing.size()) - 1);
    EXPECT_EQ(TextOf(GetDlgItem(other.found, text3)), echoed);
    SendMessageW(GetDlgItem(other.found, option3), BM_CLICK, 0, 0);
    EXPECT_EQ(TextOf(GetDlgItem(other.found, text3)), text);
    // Nothing changed: it closes without a question, with status 0.
    PostMessageW(other.found, WM_CLOSE, 0, 0);
  }
  const bool ended = WaitForSingleObject(started.hProcess, 20000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(started.hProcess, 1);
  DWORD status = 1;
  GetExitCodeProcess(started.hProcess, &status);
  EXPECT_TRUE(ended);
  EXPECT_EQ(status, 0u);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
}

}  // namespace
