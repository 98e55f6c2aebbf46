// SPDX-License-Identifier: MIT
// Windows: the ports are the values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM,
// which each serial driver writes for the ports it runs ("\Device\Serial0"
// = "COM1"); the device installer's Ports class gives their names, makers
// and instance ids (PortName in each device's own key says which COM it is).
#include <windows.h>
#include <setupapi.h>

#include <algorithm>
#include <map>

#include "port_name.h"
#include "ports/port_list.h"
#include "ports/windows_device_ids.h"

namespace opgrid::ports {
namespace {

// The Ports class (COM and LPT) of the device installer.
constexpr GUID kPortsClass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

std::string Utf8(const wchar_t *text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();
  return utf8;
}

// A text value of an open key; empty when it has none.
std::string TextValue(HKEY key, const wchar_t *name) {
  wchar_t text[256] = {};
  DWORD type = 0;
  DWORD size = sizeof text - sizeof(wchar_t);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(text), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return {};
  }
  return Utf8(text);
}

std::string DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA &device, DWORD property) {
  wchar_t text[512] = {};
  if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr, reinterpret_cast<BYTE *>(text),
                                         sizeof text - sizeof(wchar_t), nullptr)) {
    return {};
  }
  return Utf8(text);
}

struct Installed {
  std::string friendlyName;
  std::string manufacturer;
  DeviceIds ids;
};

// The present devices of the Ports class by their COM numbers.
std::map<int, Installed> InstalledPorts() {
  std::map<int, Installed> ports;
  const HDEVINFO set = SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return ports;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) {
    const HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) continue;
    const int number = lineio::ComPortNumber(TextValue(key, L"PortName"));
    RegCloseKey(key);
    if (number == 0) continue;
    wchar_t instance[512] = {};
    const DWORD room = sizeof instance / sizeof instance[0] - 1;
    if (!SetupDiGetDeviceInstanceIdW(set, &device, instance, room, nullptr)) instance[0] = L'\0';
    ports[number] = {DeviceProperty(set, device, SPDRP_FRIENDLYNAME), DeviceProperty(set, device, SPDRP_MFG),
                     DeviceIdsOf(Utf8(instance))};
  }
  SetupDiDestroyDeviceInfoList(set);
  return ports;
}

}  // namespace

SystemTree ThisSystem() { return {}; }

std::vector<Port> ListPorts() { return ListPorts(ThisSystem()); }

std::vector<Port> ListPorts(const SystemTree &) {
  std::vector<Port> ports;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return ports;
  }
  const std::map<int, Installed> installed = InstalledPorts();
  for (DWORD index = 0;; ++index) {
    wchar_t name[256] = {};
    DWORD nameSize = sizeof name / sizeof name[0];
    wchar_t data[64] = {};
    DWORD type = 0;
    DWORD dataSize = sizeof data - sizeof(wchar_t);
    const LONG result =
        RegEnumValueW(key, index, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE *>(data), &dataSize);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    const int number = lineio::ComPortNumber(Utf8(data));
    if (number == 0 || std::any_of(ports.begin(), ports.end(), [&](const Port &p) { return p.number == number; })) {
      continue;
    }
    Port port;
    port.number = number;
    port.device = lineio::PortPathOf(number, "\\\\.\\").text;
    const auto found = installed.find(number);
    const Installed entry = found != installed.end() ? found->second : Installed{};
    port.vendorId = entry.ids.vendorId;
    port.productId = entry.ids.productId;
    port.serialNumber = entry.ids.serialNumber;
    port.description = WindowsPortDescription(entry.friendlyName, entry.manufacturer, number, !port.vendorId.empty());
    ports.push_back(std::move(port));
  }
  RegCloseKey(key);
  std::sort(ports.begin(), ports.end(), [](const Port &a, const Port &b) { return a.number < b.number; });
  return ports;
}

}  // namespace opgrid::ports
