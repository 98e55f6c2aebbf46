// SPDX-License-Identifier: MIT
// The kernel's layout: /sys/class/tty/<name> is the tty; its `device` link
// leads to the device it belongs to, which has none for virtual terminals,
// pseudo-terminals and the like. For a USB serial converter (ttyUSB*) that
// device is the converter's port, in the subsystem usb-serial, below the USB
// interface; for a CDC-ACM device (ttyACM*) it is the interface itself, in
// the subsystem usb. The USB device above the interface has idVendor,
// idProduct, serial, manufacturer and product. A serial-core port has
// `type` beside its dev file, 0 where no UART answered at its address (a
// machine always has ttyS0 to ttyS3, most of them empty).
#include "ports/sysfs_ports.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>
#include <tuple>

namespace opgrid::ports {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOnboardPrefix = "ttyS";

// The first line of a sysfs attribute, without the blanks at its ends;
// empty when there is none.
std::string Attribute(const fs::path &file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!line.empty() && blank(static_cast<unsigned char>(line.back()))) line.pop_back();
  const auto first = std::find_if_not(line.begin(), line.end(), blank);
  return std::string(first, line.end());
}

std::string LowerCase(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// n for "ttyS<n>" (decimal, no leading zero), else -1.
int OnboardIndex(std::string_view name) {
  if (!name.starts_with(kOnboardPrefix)) return -1;
  const std::string_view digits = name.substr(kOnboardPrefix.size());
  if (digits.empty() || digits.size() > 6 || (digits.size() > 1 && digits[0] == '0')) return -1;
  int n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = 10 * n + (c - '0');
  }
  return n;
}

// Names in the order a person counts them: the letters, then the number at
// the end as a number.
bool NameBefore(const std::string &a, const std::string &b) {
  const auto split = [](const std::string &name) {
    std::size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])) != 0) --digits;
    return std::make_tuple(name.substr(0, digits), name.size() - digits, name.substr(digits));
  };
  return split(a) < split(b);
}

// The tty names that /dev/serial/by-id/ links to, each with its link (the
// first by name where several lead to one tty). The links are read, never
// followed.
std::vector<std::pair<std::string, fs::path>> ByIdLinks(const fs::path &root) {
  const fs::path folder = fs::path("dev") / "serial" / "by-id";
  std::vector<std::pair<std::string, fs::path>> links;
  std::error_code error;
  for (fs::directory_iterator it(root / folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path target = fs::read_symlink(it->path(), error);
    if (error) {
      error.clear();
      continue;
    }
    const fs::path system = (target.is_absolute() ? target : "/" / folder / target).lexically_normal();
    if (system.parent_path() != "/dev") continue;
    links.emplace_back(system.filename().string(), folder / it->path().filename());
  }
  std::sort(links.begin(), links.end());
  return links;
}

// "FT232R USB UART (FTDI)": the product and its maker, either alone where the
// other is missing.
std::string UsbDescription(const std::string &product, const std::string &manufacturer) {
  if (product.empty() && manufacturer.empty()) return std::string(kUnnamedUsbDescription);
  if (product.empty()) return manufacturer;
  if (manufacturer.empty()) return product;
  return product + " (" + manufacturer + ")";
}

}  // namespace

std::vector<SysfsPort> SysfsPorts(const fs::path &root) {
  const fs::path classFolder = root / "sys" / "class" / "tty";
  const auto byId = ByIdLinks(root);
  std::vector<SysfsPort> ports;
  std::error_code error;
  for (fs::directory_iterator it(classFolder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const fs::path tty = classFolder / name;
    std::error_code missing;
    const fs::path device = fs::canonical(tty / "device", missing);
    if (missing) continue;  // a virtual tty
    const std::string type = Attribute(tty / "type");
    const int onboard = OnboardIndex(name);
    if ((onboard >= 0 && type.empty()) || type == "0") continue;
    const std::string subsystem = fs::read_symlink(device / "subsystem", missing).filename().string();
    SysfsPort port{name, onboard, false, {}, {}};
    port.port.device = "/dev/" + name;
    port.port.description = kSerialPortDescription;
    const fs::path interface = subsystem == "usb-serial" ? device.parent_path() : device;
    const std::string vendor = Attribute(interface.parent_path() / "idVendor");
    if ((subsystem == "usb-serial" || subsystem == "usb") && !vendor.empty()) {
      const fs::path usb = interface.parent_path();
      port.usb = true;
      port.port.vendorId = LowerCase(vendor);
      port.port.productId = LowerCase(Attribute(usb / "idProduct"));
      port.port.serialNumber = Attribute(usb / "serial");
      port.port.description = UsbDescription(Attribute(usb / "product"), Attribute(usb / "manufacturer"));
    }
    const auto link = std::find_if(byId.begin(), byId.end(), [&](const auto &entry) { return entry.first == name; });
    if (link != byId.end()) port.byId = link->second;
    ports.push_back(std::move(port));
  }
  std::sort(ports.begin(), ports.end(),
            [](const SysfsPort &a, const SysfsPort &b) { return NameBefore(a.name, b.name); });
  return ports;
}

}  // namespace opgrid::ports
