// SPDX-License-Identifier: MIT
// The one rule for naming a port, shared by every operating-system layer.
//
// A mode text such as "COM3:19200,N,8,1" names its device before the first
// ':' (the whole text when it has none). The device is a port only when it is
// "COM" in any letter case followed by a decimal number from 1 to 255 with no
// sign, no blank and no leading zero: "COM1", "com12", "COM255". "COM0",
// "COM256", "COM01", "COM 2", "COM1abc" and "COM" name nothing, so that no
// text can reach another port, a file or another device.
#ifndef LINEIO_PORT_NAME_H
#define LINEIO_PORT_NAME_H

#include <cstddef>
#include <string_view>

namespace lineio {

inline constexpr int kFirstPortNumber = 1;
inline constexpr int kLastPortNumber = 255;

// The device name of a mode text: the text up to its first ':'.
constexpr std::string_view DeviceNameOf(std::string_view modeText) {
  return modeText.substr(0, modeText.find(':'));
}

// The port number n of a device name "COMn", or 0 when the name is no port.
constexpr int ComPortNumber(std::string_view name) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  if (name.size() < 4 || name.size() > 6) return 0;
  if (lower(name[0]) != 'c' || lower(name[1]) != 'o' || lower(name[2]) != 'm') return 0;
  if (name[3] == '0') return 0;
  int number = 0;
  for (const char digit : name.substr(3)) {
    if (digit < '0' || digit > '9') return 0;
    number = 10 * number + (digit - '0');
  }
  return number >= kFirstPortNumber && number <= kLastPortNumber ? number : 0;
}

// The zero-terminated text `prefix` + "COM" + n for a port number n from 1 to
// 255, for example "COM12", or "\\.\COM12" in the Windows device namespace.
struct PortPath {
  char text[16] = {};
};
constexpr PortPath PortPathOf(int number, std::string_view prefix = {}) {
  PortPath path;
  if (number < kFirstPortNumber || number > kLastPortNumber || prefix.size() > 8) return path;
  std::size_t size = 0;
  for (const char c : prefix) path.text[size++] = c;
  for (const char c : std::string_view("COM")) path.text[size++] = c;
  if (number >= 100) path.text[size++] = static_cast<char>('0' + number / 100);
  if (number >= 10) path.text[size++] = static_cast<char>('0' + number / 10 % 10);
  path.text[size] = static_cast<char>('0' + number % 10);
  return path;
}

static_assert(ComPortNumber("COM1") == 1 && ComPortNumber("com255") == 255 && ComPortNumber("CoM12") == 12);
static_assert(ComPortNumber("COM0") == 0 && ComPortNumber("COM256") == 0 && ComPortNumber("COM01") == 0);
static_assert(ComPortNumber("COM") == 0 && ComPortNumber("COM 2") == 0 && ComPortNumber("COM1abc") == 0);
static_assert(ComPortNumber("COM-1") == 0 && ComPortNumber("COM+1") == 0 && ComPortNumber("COM1000") == 0);
static_assert(DeviceNameOf("COM12:19200,N,8,1") == "COM12" && DeviceNameOf("COM3") == "COM3");
static_assert(DeviceNameOf(":19200") == "" && DeviceNameOf("") == "");
static_assert(std::string_view(PortPathOf(7).text) == "COM7" && std::string_view(PortPathOf(10).text) == "COM10" &&
              std::string_view(PortPathOf(255, "\\\\.\\").text) == "\\\\.\\COM255");
static_assert(PortPathOf(0).text[0] == '\0' && PortPathOf(256).text[0] == '\0');

}  // namespace lineio

#endif  // LINEIO_PORT_NAME_H
