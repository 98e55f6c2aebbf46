// SPDX-License-Identifier: MIT
// What the port box and the listing make of a port list, on every system.
#include "ports/port_texts.h"

#include <gtest/gtest.h>

namespace opgrid::ports {
namespace {

Port Present(int number, std::string device, std::string description) {
  Port port;
  port.number = number;
  port.device = std::move(device);
  port.description = std::move(description);
  return port;
}
Port Usb(int number, std::string device, std::string serial) {
  Port port = Present(number, std::move(device), "FT232R USB UART (FTDI)");
  port.vendorId = "0403";
  port.productId = "6001";
  port.serialNumber = std::move(serial);
  return port;
}
Port Entry(int number, PortState state, std::string target) {
  Port port;
  port.number = number;
  port.state = state;
  port.device = std::move(target);
  return port;
}
Port Unnumbered(NoNumber why) {
  Port port = Usb(0, "/dev/ttyUSB4", "");
  port.noNumber = why;
  return port;
}

// Out of order on purpose, with ports that are not offered among them.
const std::vector<Port> kPorts = {
    Usb(12, "/dev/ttyUSB1", "A1"),
    Entry(5, PortState::kUnplugged, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_B2-if00-port0"),
    Present(1, "/dev/ttyS0", "Serielle Schnittstelle"),
    Unnumbered(NoNumber::kMapFull),
    Entry(4, PortState::kNoSerialPort, "/dev/null"),
    Usb(3, "/dev/ttyUSB0", "A50285BI"),
};

TEST(PortTexts, MenuHasOneEntryPerPresentPortByNumber) {
  EXPECT_EQ(kMenuHeading, "Vorhandene Schnittstellen");
  EXPECT_EQ(MenuEntries(kPorts), (std::vector<MenuEntry>{{1, "COM1 \xE2\x80\x93 Serielle Schnittstelle"},
                                                         {3, "COM3 \xE2\x80\x93 FT232R USB UART (FTDI)"},
                                                         {12, "COM12 \xE2\x80\x93 FT232R USB UART (FTDI)"}}));
  EXPECT_EQ(MenuEntries({}), std::vector<MenuEntry>{});
}

TEST(PortTexts, BoxDescriptionForTheTypedText) {
  const struct {
    const char *typed;
    const char *description;
  } cases[] = {
      {"3", "COM3: FT232R USB UART (FTDI), /dev/ttyUSB0"},
      {"1", "COM1: Serielle Schnittstelle, /dev/ttyS0"},
      {"7", "COM7: nicht vorhanden"},
      {"255", "COM255: nicht vorhanden"},
      {"5", "COM5: nicht angeschlossen, /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_B2-if00-port0"},
      {"4", "COM4: keine serielle Schnittstelle, /dev/null"},
  };
  for (const auto &c : cases) EXPECT_EQ(PortBoxDescription(kPorts, c.typed), c.description) << c.typed;
  // Texts that name no port: what lineio would refuse after "COM".
  for (const char *typed : {"", "0", "256", "03", " 3", "3 ", "+3", "-3", "3:", "abc", "1000", "3x"}) {
    EXPECT_EQ(PortBoxDescription(kPorts, typed), "Keine COM-Nummer (1 bis 255)") << '"' << typed << '"';
    EXPECT_EQ(TypedPortNumber(typed), 0) << '"' << typed << '"';
  }
}

TEST(PortTexts, UpAndDownStepOverWhatIsNotPresent) {
  const struct {
    const char *typed;
    std::optional<int> next, previous;
  } cases[] = {
      {"1", 3, std::nullopt}, {"2", 3, 1},   {"3", 12, 1},           {"5", 12, 3},
      {"12", std::nullopt, 3}, {"200", std::nullopt, 12}, {"abc", 1, 12}, {"", 1, 12},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(NextPresentPort(kPorts, c.typed), c.next) << c.typed;
    EXPECT_EQ(PreviousPresentPort(kPorts, c.typed), c.previous) << c.typed;
  }
  EXPECT_EQ(NextPresentPort({}, "1"), std::nullopt);
  EXPECT_EQ(PreviousPresentPort({}, ""), std::nullopt);
}

TEST(PortTexts, StartShowsTheOnePortUnlessItIsCom1) {
  const Port com1 = Present(1, "/dev/ttyS0", "Serielle Schnittstelle");
  const Port com3 = Usb(3, "/dev/ttyUSB0", "");
  const Port com4 = Usb(4, "/dev/ttyUSB1", "");
  const Port unplugged = Entry(5, PortState::kUnplugged, "/gone");
  const struct {
    const char *name;
    std::vector<Port> ports;
    const char *text;
  } cases[] = {
      {"no port", {}, "1"},
      {"COM1 alone", {com1}, "1"},
      {"one adapter", {com3}, "3"},
      {"one adapter and an unplugged entry", {unplugged, com3}, "3"},
      {"one adapter and one without a number", {com3, Unnumbered(NoNumber::kMapFull)}, "3"},
      {"COM1 and an adapter", {com3, com1}, "1"},
      {"two adapters", {com3, com4}, "1"},
      {"an unplugged entry only", {unplugged}, "1"},
  };
  for (const auto &c : cases) EXPECT_EQ(StartPortText(c.ports), c.text) << c.name;
}

TEST(PortTexts, ListingLines) {
  const struct {
    Port port;
    const char *line;
  } cases[] = {
      {Usb(3, "/dev/ttyUSB0", "A50285BI"),
       "COM3\t/dev/ttyUSB0\tFT232R USB UART (FTDI)\tVID:PID=0403:6001 SER=A50285BI"},
      {Usb(12, "\\\\.\\COM12", ""), "COM12\t\\\\.\\COM12\tFT232R USB UART (FTDI)\tVID:PID=0403:6001"},
      {Present(1, "/dev/ttyS0", "Serielle Schnittstelle"), "COM1\t/dev/ttyS0\tSerielle Schnittstelle"},
      {Entry(5, PortState::kUnplugged, "/dev/serial/by-id/x"), "COM5\t/dev/serial/by-id/x\tnicht angeschlossen"},
      {Entry(4, PortState::kNoSerialPort, "/dev/null"), "COM4\t/dev/null\tkeine serielle Schnittstelle"},
      {Unnumbered(NoNumber::kMapFull),
       "keine COM-Nummer frei\t/dev/ttyUSB4\tFT232R USB UART (FTDI)\tVID:PID=0403:6001"},
      {Unnumbered(NoNumber::kMapUnwritable),
       "keine COM-Nummer (Zuordnung nicht beschreibbar)\t/dev/ttyUSB4\tFT232R USB UART (FTDI)\tVID:PID=0403:6001"},
      {Unnumbered(NoNumber::kNotAssigned), "keine COM-Nummer\t/dev/ttyUSB4\tFT232R USB UART (FTDI)\tVID:PID=0403:6001"},
  };
  for (const auto &c : cases) EXPECT_EQ(PortLine(c.port), c.line);
}

}  // namespace
}  // namespace opgrid::ports
