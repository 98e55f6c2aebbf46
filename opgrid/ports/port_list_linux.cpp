// SPDX-License-Identifier: MIT
// Linux: the COM numbers of the ports that sysfs shows, from the user's map
// (com_map.h), and new map entries for USB adapters that have none.
//
// An entry stands for the port that it leads to: the entry and the port's
// device node, each followed through its links, end at the same file (so a
// link made by hand to /dev/ttyUSB0, or one to a /dev/serial/by-path/ name,
// counts as well as the by-id links written here). An entry that leads to
// nothing stands for an adapter that is not plugged in; one that leads to
// something that is none of the present ports (/dev/null, a file, a ttyS
// node without a UART) is listed as no serial port. Either way its number
// stays in use, as does COMn without an entry when /dev/ttyS<n-1> is a UART
// that is there: a new adapter never takes a number that leads somewhere.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <system_error>

#include "com_map.h"
#include "port_name.h"
#include "ports/port_list.h"
#include "ports/sysfs_ports.h"

namespace opgrid::ports {
namespace {

namespace fs = std::filesystem;

// New adapters get numbers from COM3 up: COM1 and COM2 stay the onboard ports.
constexpr int kFirstAdapterNumber = 3;

struct MapEntry {
  int number = 0;
  std::string target;              // the link's text; the entry's path when it is no link
  std::optional<fs::path> leadsTo;  // where it ends, followed through every link; none: nowhere
};

// Where a path ends, followed through every link; none when it leads nowhere.
std::optional<fs::path> EndOf(const fs::path &path) {
  std::error_code error;
  fs::path end = fs::canonical(path, error);
  if (error) return std::nullopt;
  return end;
}

// The entries com1 to com255 of the map folder; none when it cannot be read.
std::vector<MapEntry> ReadMap(const fs::path &folder) {
  std::vector<MapEntry> entries;
  if (folder.empty()) return entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const int number = lineio::ComPortNumber(name);
    if (number == 0 || lineio::MapEntryName(number) != name) continue;
    std::error_code noLink;
    const fs::path text = fs::read_symlink(it->path(), noLink);
    entries.push_back({number, noLink ? it->path().string() : text.string(), EndOf(it->path())});
  }
  return entries;
}

// Makes the map folder and those above it that are missing, each for the
// user alone.
bool MakeFolder(const fs::path &folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return true;
  fs::path made;
  for (const fs::path &part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return fs::is_directory(folder, error);
}

enum class Written { kYes, kTaken, kFailed };

// Writes the entry com<number> -> target as a whole or not at all: a link
// under a name of its own in the same folder, then renamed to the entry's
// name, which never replaces an entry that is there.
Written WriteEntry(const fs::path &folder, int number, const std::string &target) {
  const fs::path entry = folder / lineio::MapEntryName(number);
  fs::path temporary;
  for (int attempt = 0;; ++attempt) {
    temporary = folder / ("." + lineio::MapEntryName(number) + "-" + std::to_string(::getpid()) + "-" +
                          std::to_string(attempt) + ".new");
    if (::symlink(target.c_str(), temporary.c_str()) == 0) break;
    if (errno != EEXIST || attempt == 9) return Written::kFailed;
  }
  int result = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, entry.c_str(), RENAME_NOREPLACE);
  if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without a rename that keeps what is there: a second
    // name for the link, which fails as well where the entry exists.
    result = ::linkat(AT_FDCWD, temporary.c_str(), AT_FDCWD, entry.c_str(), 0);
  }
  const int reason = errno;
  ::unlink(temporary.c_str());
  if (result == 0) return Written::kYes;
  return reason == EEXIST ? Written::kTaken : Written::kFailed;
}

// Gives a new adapter, whose device node ends at `node`, the lowest number
// from COM3 up that is not in use, in a new map entry; `used` gains the
// numbers found taken. The entry links to the adapter's by-id name where that
// leads to the adapter, else to its device node: an entry that did not lead
// there would list it as new again at the next call.
NoNumber GiveNumber(const SystemTree &system, const SysfsPort &adapter, const fs::path &node, std::set<int> &used,
                    int &number) {
  const fs::path root = fs::absolute(system.root);
  fs::path target = (root / "dev" / adapter.name).lexically_normal();
  if (!adapter.byId.empty() && EndOf(root / adapter.byId) == node) target = (root / adapter.byId).lexically_normal();
  for (int n = kFirstAdapterNumber; n <= lineio::kLastPortNumber; ++n) {
    if (used.contains(n)) continue;
    used.insert(n);
    const Written written = WriteEntry(system.mapFolder, n, target.string());
    if (written == Written::kFailed) return NoNumber::kMapUnwritable;
    // An entry written meanwhile (by another start of the program) may be
    // this adapter's own.
    if (written == Written::kYes || EndOf(system.mapFolder / lineio::MapEntryName(n)) == node) {
      number = n;
      return NoNumber::kNone;
    }
  }
  return NoNumber::kMapFull;
}

}  // namespace

SystemTree ThisSystem() {
  return {"/", lineio::MapDirectory(::secure_getenv("XDG_CONFIG_HOME"), ::secure_getenv("HOME"))};
}

std::vector<Port> ListPorts() { return ListPorts(ThisSystem()); }

std::vector<Port> ListPorts(const SystemTree &system) {
  const std::vector<SysfsPort> present = SysfsPorts(system.root);
  const std::vector<MapEntry> map = ReadMap(system.mapFolder);
  std::vector<Port> ports;
  std::vector<bool> numbered(present.size(), false);
  std::vector<std::optional<fs::path>> nodes;
  for (const SysfsPort &port : present) nodes.push_back(EndOf(system.root / "dev" / port.name));

  std::set<int> used;
  for (const MapEntry &entry : map) {
    used.insert(entry.number);
    const auto at = entry.leadsTo ? std::find(nodes.begin(), nodes.end(), entry.leadsTo) : nodes.end();
    if (at != nodes.end()) {
      const auto index = static_cast<std::size_t>(at - nodes.begin());
      numbered[index] = true;
      ports.push_back(present[index].port);
      ports.back().number = entry.number;
    } else {
      Port port;
      port.number = entry.number;
      port.state = entry.leadsTo ? PortState::kNoSerialPort : PortState::kUnplugged;
      port.device = entry.target;
      ports.push_back(std::move(port));
    }
  }
  // COMn without an entry: the UART ttyS<n-1>.
  for (std::size_t i = 0; i < present.size(); ++i) {
    const int number = present[i].onboardUart + 1;
    if (present[i].onboardUart < 0 || number > lineio::kLastPortNumber || used.contains(number)) continue;
    used.insert(number);
    numbered[i] = true;
    ports.push_back(present[i].port);
    ports.back().number = number;
  }
  bool mapUsable = !system.mapFolder.empty();
  for (std::size_t i = 0; i < present.size(); ++i) {
    if (numbered[i]) continue;
    Port port = present[i].port;
    if (!present[i].usb || !nodes[i]) {
      // Numbers go to USB adapters only, and only to one that has a device
      // node for its entry to lead to.
      port.noNumber = NoNumber::kNotAssigned;
    } else if (!mapUsable || !MakeFolder(system.mapFolder)) {
      mapUsable = false;
      port.noNumber = NoNumber::kMapUnwritable;
    } else {
      port.noNumber = GiveNumber(system, present[i], *nodes[i], used, port.number);
      if (port.noNumber == NoNumber::kMapUnwritable) mapUsable = false;
    }
    ports.push_back(std::move(port));
  }
  std::stable_sort(ports.begin(), ports.end(), [](const Port &a, const Port &b) {
    if ((a.number == 0) != (b.number == 0)) return b.number == 0;
    return a.number != 0 ? a.number < b.number : a.device < b.device;
  });
  return ports;
}

}  // namespace opgrid::ports
