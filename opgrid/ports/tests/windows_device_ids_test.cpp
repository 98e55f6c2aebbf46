// SPDX-License-Identifier: MIT
// Reading a Windows port's USB ids and description from the device
// installer's texts, on every system.
#include "ports/windows_device_ids.h"

#include <gtest/gtest.h>

namespace opgrid::ports {
namespace {

TEST(WindowsDeviceIds, FromInstanceIds) {
  const struct {
    const char *instanceId;
    DeviceIds ids;
  } cases[] = {
      {"USB\\VID_0403&PID_6001\\A50285BI", {"0403", "6001", "A50285BI"}},
      {"usb\\vid_2341&pid_0043\\85735313233351D0E1A1", {"2341", "0043", "85735313233351D0E1A1"}},
      {"USB\\VID_1A86&PID_7523\\5&2E7B8F0&0&2", {"1a86", "7523", ""}},
      {"USB\\VID_10C4&PID_EA60&MI_00\\6&1D2B3C4&0&0000", {"10c4", "ea60", ""}},
      {"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", {"0403", "6001", "A50285BIA"}},
      {"USB\\VID_0403&PID_6001", {"0403", "6001", ""}},
      // No USB ids.
      {"ACPI\\PNP0501\\1", {}},
      {"", {}},
      {"USB\\VID_04&PID_6001\\X", {}},
      {"USB\\VID_04G3&PID_6001\\X", {}},
      {"USB\\VID_0403", {}},
      {"USB\\VID_0403&PID_60", {}},
  };
  for (const auto &c : cases) EXPECT_EQ(DeviceIdsOf(c.instanceId), c.ids) << c.instanceId;
}

TEST(WindowsDeviceIds, Descriptions) {
  const struct {
    const char *friendlyName, *manufacturer;
    int number;
    bool usb;
    const char *description;
  } cases[] = {
      {"USB Serial Port (COM3)", "FTDI", 3, true, "USB Serial Port (FTDI)"},
      {"USB-SERIAL CH340 (COM12)", "wch.cn", 12, true, "USB-SERIAL CH340 (wch.cn)"},
      {"Silicon Labs CP210x USB to UART Bridge (COM4)", "Silicon Labs", 4, true,
       "Silicon Labs CP210x USB to UART Bridge"},
      {"USB Serial Port (COM3)", "(Standard port types)", 3, true, "USB Serial Port"},
      {"USB Serial Port (COM30)", "", 3, true, "USB Serial Port (COM30)"},
      {"", "", 3, true, "USB-Schnittstelle"},
      {"Communications Port (COM1)", "(Standard port types)", 1, false, "Serielle Schnittstelle"},
      {"", "", 2, false, "Serielle Schnittstelle"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(WindowsPortDescription(c.friendlyName, c.manufacturer, c.number, c.usb), c.description)
        << c.friendlyName;
  }
}

}  // namespace
}  // namespace opgrid::ports
