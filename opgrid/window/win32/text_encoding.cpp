// SPDX-License-Identifier: MIT
#include "window/win32/text_encoding.h"

#include <algorithm>

namespace opgrid::window::win32 {

// Turns text into UTF-16 from UTF-8, and from UTF-16 into UTF-8 or the ANSI code page, by asking
// the system for the length first and then filling a string of that length.
std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

namespace {

std::string Narrow(UINT codePage, std::wstring_view text) {
  // The system call treats a size of 0 as an error, so empty text returns before it.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // An explicit size leaves out the terminating null.
  const int length = WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

}  // namespace

std::string Utf8FromWide(std::wstring_view text) { return Narrow(CP_UTF8, text); }
std::string AnsiFromWide(std::wstring_view text) { return Narrow(CP_ACP, text); }

std::wstring WindowTextOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return text;
}

}  // namespace opgrid::window::win32
