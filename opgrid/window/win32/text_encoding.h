// SPDX-License-Identifier: MIT
// The window's texts between their three forms: UTF-8 in the program's own
// code (catalogue, layout, device link captions), UTF-16 for the system's W
// functions that draw them, and the ANSI code page for the texts that the
// device link hands to lineio; and a control's text as the system has it.
#ifndef OPGRID_WINDOW_WIN32_TEXT_ENCODING_H
#define OPGRID_WINDOW_WIN32_TEXT_ENCODING_H

#include <windows.h>

#include <string>
#include <string_view>

namespace opgrid::window::win32 {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
// Characters that the ANSI code page lacks become its default character.
std::string AnsiFromWide(std::wstring_view text);

// The text (caption) of the window `control`, in UTF-16.
std::wstring WindowTextOf(HWND control);

}  // namespace opgrid::window::win32

#endif  // OPGRID_WINDOW_WIN32_TEXT_ENCODING_H
