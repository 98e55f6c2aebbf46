// SPDX-License-Identifier: MIT
// Windows: what a port's entry in the device installer says about it, read
// from its texts. Plain text work, built and tested on every system.
#ifndef OPGRID_PORTS_WINDOWS_DEVICE_IDS_H
#define OPGRID_PORTS_WINDOWS_DEVICE_IDS_H

#include <string>
#include <string_view>

namespace opgrid::ports {

struct DeviceIds {
  std::string vendorId;  // four lower-case hexadecimal digits; empty: no USB device
  std::string productId;
  std::string serialNumber;
  bool operator==(const DeviceIds &) const = default;
};

// The USB ids in a device instance id:
//   "USB\VID_0403&PID_6001\A50285BI"            0403, 6001, serial A50285BI
//   "USB\VID_1A86&PID_7523\5&2E7B8F0&0&2"        no serial (an id that Windows made up holds '&')
//   "USB\VID_10C4&PID_EA60&MI_00\6&1D2B3C4&0&0000"  one interface of a device: no serial here
//   "FTDIBUS\VID_0403+PID_6001+A50285BIA\0000"  FTDI's own driver: the serial as it gives it
//   "ACPI\PNP0501\1"                            none
DeviceIds DeviceIdsOf(std::string_view instanceId);

// The description of port COM<number> from its friendly name and maker:
// "USB Serial Port (COM3)" by "FTDI" gives "USB Serial Port (FTDI)". A port
// that is no USB device is "Serielle Schnittstelle".
std::string WindowsPortDescription(std::string_view friendlyName, std::string_view manufacturer, int number,
                                   bool usb);

}  // namespace opgrid::ports

#endif  // OPGRID_PORTS_WINDOWS_DEVICE_IDS_H
