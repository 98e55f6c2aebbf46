// SPDX-License-Identifier: MIT
// The serial ports of this computer, by their COM numbers: read afresh at
// every call, from what the system says about its devices (nothing is ever
// opened to find them).
//
// Linux: sysfs (/sys/class/tty/<name>/device, and for USB the interface and
// the device above it) and the links in /dev/serial/by-id/. COMn is what the
// user's map says (lineio's com_map.h): the entry com<n> in the map folder,
// or /dev/ttyS<n-1> without one. An onboard ttyS<n> is a port only when sysfs
// gives its UART a type other than 0. A USB adapter that no map entry leads
// to gets the lowest number from COM3 up that is not in use, written as a
// new entry that links to its /dev/serial/by-id/ name (to its device name
// where it has none): so it keeps that number in another socket and after a
// restart. Existing entries are never changed or removed.
//
// Windows: HKLM\HARDWARE\DEVICEMAP\SERIALCOMM gives the ports, the Ports
// class of the device installer their names and hardware ids.
#ifndef OPGRID_PORTS_PORT_LIST_H
#define OPGRID_PORTS_PORT_LIST_H

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace opgrid::ports {

// The description of a port that is no USB device, and of a USB adapter
// that names neither its product nor its maker, on every system.
inline constexpr std::string_view kSerialPortDescription = "Serielle Schnittstelle";
inline constexpr std::string_view kUnnamedUsbDescription = "USB-Schnittstelle";

// What a COM number stands for.
enum class PortState {
  kPresent,       // a serial port that is there
  kUnplugged,     // a map entry that leads nowhere (its adapter is not plugged in)
  kNoSerialPort,  // a map entry that leads to something that is no serial port of this system
};

// Why a present port has no COM number (Linux only).
enum class NoNumber {
  kNone,           // it has one
  kMapFull,        // every number from COM3 to COM255 is in use
  kMapUnwritable,  // there is no map folder, or it cannot be made or written
  kNotAssigned,    // no entry leads to it and it is no USB adapter (numbers are given to those only)
};

struct Port {
  int number = 0;  // 1 to 255; 0: none, see noNumber
  PortState state = PortState::kPresent;
  NoNumber noNumber = NoNumber::kNone;
  // The device as the system names it: "/dev/ttyUSB0", "\\.\COM3"; for a map
  // entry that is not a present port, where the entry leads (its link's text).
  std::string device;
  // "FT232R USB UART (FTDI)": the USB product and, in brackets, its maker;
  // "Serielle Schnittstelle" for a port that is no USB device. Empty for a
  // map entry that is not a present port.
  std::string description;
  // The USB vendor and product ids as four lower-case hexadecimal digits
  // ("0403", "6001"), and the serial number; empty where there are none.
  std::string vendorId;
  std::string productId;
  std::string serialNumber;

  bool operator==(const Port &) const = default;
};

// Where the ports are looked for. The program always uses ThisSystem();
// only tests name another tree.
struct SystemTree {
  // The root of the system tree: "/" (sysfs under <root>/sys, the devices
  // under <root>/dev). Map entries written for a tree link to the adapter's
  // path inside it, so that they lead there in the file system.
  std::filesystem::path root{"/"};
  // Linux: the map folder (lineio's MapDirectory); empty: there is none.
  std::filesystem::path mapFolder;
};

// The root "/" and the user's map folder from XDG_CONFIG_HOME and HOME, the
// same folder as the library reads.
SystemTree ThisSystem();

// The ports, sorted by COM number (those without one last, by device). On
// Linux: every present port, and every map entry that is no present port;
// new USB adapters get their numbers (written into the map) first. A map
// folder that is missing is made (mode 0700); one that cannot be made or
// written leaves new adapters without numbers. Never fails: what cannot be
// read is not listed.
std::vector<Port> ListPorts(const SystemTree &system);
std::vector<Port> ListPorts();

}  // namespace opgrid::ports

#endif  // OPGRID_PORTS_PORT_LIST_H
