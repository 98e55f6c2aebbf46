// SPDX-License-Identifier: MIT
// A system tree in a temporary folder, laid out as the kernel lays out sysfs
// and as udev lays out /dev, for the Linux port list: onboard UARTs, USB
// serial converters and CDC-ACM devices, each with its tty, its device node
// (an empty file, or a link to a pseudo-terminal) and its by-id link; and a
// map folder beside it.
#ifndef OPGRID_PORTS_TESTS_FAKE_SYSTEM_H
#define OPGRID_PORTS_TESTS_FAKE_SYSTEM_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ports/port_list.h"

namespace opgrid::ports::testing {

namespace fs = std::filesystem;

// A USB adapter as its descriptors and udev name it.
struct Adapter {
  std::string tty;     // "ttyUSB0" (a serial converter) or "ttyACM0" (CDC-ACM)
  std::string socket;  // the USB port it is plugged into: "1-2"
  std::string vendorId, productId, manufacturer, product, serial;  // empty: the device has none
  std::string byId;    // its name in /dev/serial/by-id/; empty: no udev
};

class FakeSystem {
 public:
  FakeSystem() {
    std::string pattern = (fs::temp_directory_path() / "opgrid-ports-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    base_ = fs::canonical(pattern);
    fs::create_directories(Root() / "sys/class/tty");
    fs::create_directories(Root() / "sys/bus/usb-serial");
    fs::create_directories(Root() / "sys/bus/usb");
    fs::create_directories(Root() / "sys/bus/serial-base");
    fs::create_directories(Root() / "dev");
    // Virtual terminals: no device behind them.
    for (const char *name : {"tty0", "console", "ptmx"}) {
      const fs::path tty = Root() / "sys/devices/virtual/tty" / name;
      Attribute(tty / "dev", "5:1");
      Link(Root() / "sys/class/tty" / name, tty);
    }
  }
  ~FakeSystem() {
    std::error_code ignored;
    fs::permissions(base_, fs::perms::owner_all, ignored);
    fs::remove_all(base_, ignored);
  }
  FakeSystem(const FakeSystem &) = delete;
  FakeSystem &operator=(const FakeSystem &) = delete;

  fs::path Root() const { return base_ / "root"; }
  fs::path MapFolder() const { return base_ / "config" / "lineio"; }
  SystemTree Tree() const { return {Root(), MapFolder()}; }
  fs::path Base() const { return base_; }

  // ttyS<n> on the machine's serial bus, with the UART type that the kernel
  // found at its address (0: none).
  void AddOnboard(int n, int type) {
    const std::string name = "ttyS" + std::to_string(n);
    const fs::path port = Root() / "sys/devices/pnp0/00:05" / ("00:05:0." + std::to_string(n));
    Link(port / "subsystem", Root() / "sys/bus/serial-base");
    const fs::path tty = port / "tty" / name;
    Attribute(tty / "dev", "4:" + std::to_string(64 + n));
    Attribute(tty / "type", std::to_string(type));
    Link(tty / "device", port);
    Link(Root() / "sys/class/tty" / name, tty);
    Node(name);
  }

  void Plug(const Adapter &adapter) {
    const fs::path usb = Root() / "sys/devices/pci0000:00/0000:00:14.0/usb1" / adapter.socket;
    Attribute(usb / "idVendor", adapter.vendorId);
    Attribute(usb / "idProduct", adapter.productId);
    if (!adapter.manufacturer.empty()) Attribute(usb / "manufacturer", adapter.manufacturer);
    if (!adapter.product.empty()) Attribute(usb / "product", adapter.product);
    if (!adapter.serial.empty()) Attribute(usb / "serial", adapter.serial);
    const fs::path interface = usb / (adapter.socket + ":1.0");
    Attribute(interface / "bInterfaceNumber", "00");
    Link(interface / "subsystem", Root() / "sys/bus/usb");
    // A CDC-ACM tty belongs to the interface itself, a converter's to its
    // port below the interface.
    fs::path device = interface;
    if (!adapter.tty.starts_with("ttyACM")) {
      device = interface / adapter.tty;
      Link(device / "subsystem", Root() / "sys/bus/usb-serial");
    }
    const fs::path tty = device / "tty" / adapter.tty;
    Attribute(tty / "dev", "188:0");
    Link(tty / "device", device);
    Link(Root() / "sys/class/tty" / adapter.tty, tty);
    Node(adapter.tty);
    if (!adapter.byId.empty()) {
      fs::create_directories(Root() / "dev/serial/by-id");
      fs::create_symlink("../../" + adapter.tty, Root() / "dev/serial/by-id" / adapter.byId);
    }
  }

  // Everything of the adapter on that tty gone, as when it is pulled out.
  void Unplug(const Adapter &adapter) {
    fs::remove_all(Root() / "sys/devices/pci0000:00/0000:00:14.0/usb1" / adapter.socket);
    fs::remove(Root() / "sys/class/tty" / adapter.tty);
    fs::remove(Root() / "dev" / adapter.tty);
    if (!adapter.byId.empty()) fs::remove(Root() / "dev/serial/by-id" / adapter.byId);
  }

  // The tty's device node leads to `path` (a pseudo-terminal) instead.
  void NodeLeadsTo(const std::string &tty, const std::string &path) {
    fs::remove(Root() / "dev" / tty);
    fs::create_symlink(path, Root() / "dev" / tty);
  }

  // The map entry com<n> as a link to `target`, made by hand.
  void MapByHand(int n, const std::string &target) {
    fs::create_directories(MapFolder());
    fs::create_symlink(target, MapFolder() / ("com" + std::to_string(n)));
  }

  // What the map folder holds: each name with its link's text ("" for what
  // is no link); none when there is no folder.
  std::map<std::string, std::string> Map() const {
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (fs::directory_iterator it(MapFolder(), error), end; !error && it != end; it.increment(error)) {
      std::error_code noLink;
      const fs::path target = fs::read_symlink(it->path(), noLink);
      entries[it->path().filename().string()] = noLink ? "" : target.string();
    }
    return entries;
  }

 private:
  static void Attribute(const fs::path &file, const std::string &value) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << value << "\n";
  }
  // A relative link, as sysfs makes them.
  static void Link(const fs::path &at, const fs::path &to) {
    fs::create_directories(at.parent_path());
    fs::create_directories(to);
    fs::create_symlink(fs::relative(to, at.parent_path()), at);
  }
  void Node(const std::string &name) const { std::ofstream(Root() / "dev" / name).flush(); }

  fs::path base_;
};

}  // namespace opgrid::ports::testing

#endif  // OPGRID_PORTS_TESTS_FAKE_SYSTEM_H
