// SPDX-License-Identifier: MIT
// The map of port numbers to devices on Linux, the one rule that the library
// (which reads the map) and opgrid (which adds entries for USB adapters) both
// follow.
//
// COMn, n from 1 to 255, stands for the entry com<n> in the user's map folder
// when that entry exists, whatever it is (a symbolic link to the device as a
// rule, which may lead nowhere: then the open fails), and for /dev/ttyS<n-1>
// when it does not. The map folder is $XDG_CONFIG_HOME/lineio, or
// $HOME/.config/lineio when XDG_CONFIG_HOME is unset or relative (a relative
// setting is ignored, as the XDG rules say); without either, there is no map.
#ifndef LINEIO_COM_MAP_H
#define LINEIO_COM_MAP_H

#include <string>
#include <string_view>

namespace lineio {

// The name of the map folder inside the configuration folder.
inline constexpr std::string_view kMapFolderName = "lineio";

// The map folder for the given values of XDG_CONFIG_HOME and HOME (either
// may be null); empty when neither is an absolute path.
inline std::string MapDirectory(const char *xdgConfigHome, const char *home) {
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
    return std::string(xdgConfigHome) + "/" + std::string(kMapFolderName);
  }
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/" + std::string(kMapFolderName);
  return {};
}

// The name of port n's entry in the map folder: "com12".
inline std::string MapEntryName(int number) { return "com" + std::to_string(number); }

// The device port n stands for without an entry: "/dev/ttyS11" for COM12.
inline std::string DefaultDevicePath(int number) { return "/dev/ttyS" + std::to_string(number - 1); }

}  // namespace lineio

#endif  // LINEIO_COM_MAP_H
