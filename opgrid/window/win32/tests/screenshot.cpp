// SPDX-License-Identifier: MIT
// opgrid_win32_screenshot [--simulation] OUT.bmp: opens the window, composes
// a short program by clicking grid buttons, and writes the window (frame
// included) as a 24-bit BMP file; with --simulation, it opens the simulation
// window (F5), steps the program in it and writes that window instead. Exit
// status 0 when the file was written.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "window/win32/win32_window.h"

namespace {

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool WriteBmp(const char *path, HWND window) {
  RECT frame{};
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (bitmap == nullptr) return false;
  HGDIOBJ old = SelectObject(memory, bitmap);
  // Copied from the screen as drawn: the system's PrintWindow leaves the
  // child controls out under Wine.
  HDC source = GetWindowDC(window);
  const bool printed = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != FALSE;
  ReleaseDC(window, source);
  GdiFlush();
  SelectObject(memory, old);
  DeleteDC(memory);

  const int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
  FILE *out = std::fopen(path, "wb");
  bool written = out != nullptr;
  if (written) {
    written = std::fwrite(&file, sizeof file, 1, out) == 1 &&
              std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
              std::fwrite(bits, static_cast<std::size_t>(stride), static_cast<std::size_t>(height), out) ==
                  static_cast<std::size_t>(height);
    written = std::fclose(out) == 0 && written;
  }
  DeleteObject(bitmap);
  return printed && written;
}

}  // namespace

int main(int argc, char **argv) {
  const bool simulation = argc == 3 && std::strcmp(argv[1], "--simulation") == 0;
  if (argc != 2 && !simulation) {
    std::fprintf(stderr, "usage: opgrid_win32_screenshot [--simulation] OUT.bmp\n");
    return 2;
  }
  const char *file = argv[argc - 1];
  opgrid::window::win32::DeclareDpiAware();
  opgrid::window::win32::Win32Window window;
  opgrid::window::win32::Form &form = window.Window();
  if (form.Handle() == nullptr) return 1;
  form.Show(SW_SHOWNORMAL);
  // A blinking light: port on, wait, port off, wait, jump back.
  for (const char *name : {"Grid11", "Grid28", "Grid10", "Grid28", "Grid34"}) {
    SendMessageW(form.Control(name), BM_CLICK, 0, 0);
  }
  SetFocus(form.Control("List1"));  // no focus mark left on the last button clicked
  HWND shown = form.Handle();
  if (simulation) {
    // F5, then Schritt through one round of the blinker and on to Port=1.
    form.Perform(opgrid::window::KeyAction("List1", opgrid::window::Key::F5));
    opgrid::window::win32::SimulationForm *opened = window.Simulation().Shown();
    if (opened == nullptr) return 1;
    for (int i = 0; i < 6; ++i) opened->Perform(opgrid::simulator::ClickAction("Step"));
    shown = opened->Handle();
  }
  Pump();
  RedrawWindow(shown, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  for (int i = 0; i < 20; ++i) {  // let the display catch up
    Pump();
    Sleep(50);
  }
  if (!WriteBmp(file, shown)) {
    std::fprintf(stderr, "opgrid_win32_screenshot: could not write %s\n", file);
    return 1;
  }
  return 0;
}
