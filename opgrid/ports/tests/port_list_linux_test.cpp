// SPDX-License-Identifier: MIT
// The Linux port list over fake system trees: which ttys are ports, the
// numbers that adapters get and keep, and what the map holds afterwards.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <sstream>

#include "fake_system.h"
#include "ports/list_ports_command.h"
#include "ports/port_list.h"
#include "ports/port_texts.h"

namespace opgrid::ports {
namespace {

using testing::Adapter;
using testing::FakeSystem;

const Adapter kFtdi{"ttyUSB0", "1-1", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI",
                    "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"};
const Adapter kCh340{"ttyUSB0", "1-2", "1a86", "7523", "", "USB Serial", "", "usb-1a86_USB_Serial-if00-port0"};
const Adapter kAcm{"ttyACM0", "1-3", "1209", "0001", "Example", "CDC Serial", "E1", ""};

const std::string kFtdiLine = "/dev/ttyUSB0\tFT232R USB UART (FTDI)\tVID:PID=0403:6001 SER=A50285BI";
const std::string kFtdiById = "<root>/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
const std::string kCh340ById = "<root>/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0";

// The adapter on another tty, in another socket.
Adapter On(Adapter adapter, const std::string &tty, const std::string &socket) {
  adapter.tty = tty;
  adapter.socket = socket;
  return adapter;
}
// An FTDI adapter like kFtdi with another serial number.
Adapter FtdiWithSerial(const std::string &serial, const std::string &tty, const std::string &socket) {
  Adapter adapter = On(kFtdi, tty, socket);
  adapter.serial = serial;
  adapter.byId = "usb-FTDI_FT232R_USB_UART_" + serial + "-if00-port0";
  return adapter;
}
std::string FtdiById(const std::string &serial) {
  return "<root>/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_" + serial + "-if00-port0";
}

// One listing: what changes in the system before it, the lines it gives and
// the map it leaves ("<root>" stands for the tree's root).
struct Step {
  std::function<void(FakeSystem &)> change;
  std::vector<std::string> lines;
  std::map<std::string, std::string> map;
};
struct Case {
  std::string name;
  std::vector<Step> steps;
};

std::vector<Case> Cases() {
  std::vector<Case> cases = {
      {"OnboardUartAndEmptyNodes",
       {{[](FakeSystem &s) {
           s.AddOnboard(0, 4);
           s.AddOnboard(1, 0);
           s.AddOnboard(2, 0);
         },
         {"COM1\t/dev/ttyS0\tSerielle Schnittstelle"},
         {}}}},
      {"FtdiWithSerialKeepsItsNumberAfterARestart",
       {{[](FakeSystem &s) { s.Plug(kFtdi); }, {"COM3\t" + kFtdiLine}, {{"com3", kFtdiById}}},
        {[](FakeSystem &) {}, {"COM3\t" + kFtdiLine}, {{"com3", kFtdiById}}}}},
      {"Ch340WithoutSerial",
       {{[](FakeSystem &s) { s.Plug(kCh340); },
         {"COM3\t/dev/ttyUSB0\tUSB Serial\tVID:PID=1a86:7523"},
         {{"com3", kCh340ById}}}}},
      {"CdcAcmWithoutByIdName",
       {{[](FakeSystem &s) { s.Plug(kAcm); },
         {"COM3\t/dev/ttyACM0\tCDC Serial (Example)\tVID:PID=1209:0001 SER=E1"},
         {{"com3", "<root>/dev/ttyACM0"}}}}},
      {"TwoIdenticalAdaptersByTheirSerials",
       {{[](FakeSystem &s) {
           s.Plug(FtdiWithSerial("B2", "ttyUSB0", "1-1"));
           s.Plug(FtdiWithSerial("A1", "ttyUSB1", "1-2"));
         },
         {"COM3\t/dev/ttyUSB0\tFT232R USB UART (FTDI)\tVID:PID=0403:6001 SER=B2",
          "COM4\t/dev/ttyUSB1\tFT232R USB UART (FTDI)\tVID:PID=0403:6001 SER=A1"},
         {{"com3", FtdiById("B2")}, {"com4", FtdiById("A1")}}},
        // Plugged in the other way round.
        {[](FakeSystem &s) {
           s.Unplug(FtdiWithSerial("B2", "ttyUSB0", "1-1"));
           s.Unplug(FtdiWithSerial("A1", "ttyUSB1", "1-2"));
           s.Plug(FtdiWithSerial("A1", "ttyUSB0", "1-1"));
           s.Plug(FtdiWithSerial("B2", "ttyUSB1", "1-2"));
         },
         {"COM3\t/dev/ttyUSB1\tFT232R USB UART (FTDI)\tVID:PID=0403:6001 SER=B2",
          "COM4\t/dev/ttyUSB0\tFT232R USB UART (FTDI)\tVID:PID=0403:6001 SER=A1"},
         {{"com3", FtdiById("B2")}, {"com4", FtdiById("A1")}}}}},
      {"MovedToAnotherSocket",
       {{[](FakeSystem &s) { s.Plug(kFtdi); }, {"COM3\t" + kFtdiLine}, {{"com3", kFtdiById}}},
        // Another adapter now takes its socket and its tty.
        {[](FakeSystem &s) {
           s.Unplug(kFtdi);
           s.Plug(On(kCh340, "ttyUSB0", "1-1"));
           s.Plug(On(kFtdi, "ttyUSB1", "1-4"));
         },
         {"COM3\t/dev/ttyUSB1\tFT232R USB UART (FTDI)\tVID:PID=0403:6001 SER=A50285BI",
          "COM4\t/dev/ttyUSB0\tUSB Serial\tVID:PID=1a86:7523"},
         {{"com3", kFtdiById}, {"com4", kCh340ById}}}}},
      {"UnpluggedKeepsItsNumber",
       {{[](FakeSystem &s) { s.Plug(kFtdi); }, {"COM3\t" + kFtdiLine}, {{"com3", kFtdiById}}},
        {[](FakeSystem &s) {
           s.Unplug(kFtdi);
           s.Plug(kCh340);
         },
         {"COM3\t" + kFtdiById + "\tnicht angeschlossen", "COM4\t/dev/ttyUSB0\tUSB Serial\tVID:PID=1a86:7523"},
         {{"com3", kFtdiById}, {"com4", kCh340ById}}},
        {[](FakeSystem &s) { s.Plug(On(kFtdi, "ttyUSB1", "1-1")); },
         {"COM3\t/dev/ttyUSB1\tFT232R USB UART (FTDI)\tVID:PID=0403:6001 SER=A50285BI",
          "COM4\t/dev/ttyUSB0\tUSB Serial\tVID:PID=1a86:7523"},
         {{"com3", kFtdiById}, {"com4", kCh340ById}}}}},
      // COM1 to the adapter's device name, COM2 by a relative link to its
      // by-id name, COM5 to a ttyS node without a UART; ttyS0 then has no
      // number.
      {"EntriesMadeByHand",
       {{[](FakeSystem &s) {
           s.AddOnboard(0, 4);
           s.AddOnboard(1, 0);
           s.Plug(kFtdi);
           s.MapByHand(1, (s.Root() / "dev/ttyUSB0").string());
           s.MapByHand(2, "../../root/dev/serial/by-id/" + kFtdi.byId);
           s.MapByHand(5, (s.Root() / "dev/ttyS1").string());
         },
         {"COM1\t" + kFtdiLine, "COM2\t" + kFtdiLine, "COM5\t<root>/dev/ttyS1\tkeine serielle Schnittstelle",
          "keine COM-Nummer\t/dev/ttyS0\tSerielle Schnittstelle"},
         {{"com1", "<root>/dev/ttyUSB0"},
          {"com2", "../../root/dev/serial/by-id/" + kFtdi.byId},
          {"com5", "<root>/dev/ttyS1"}}}}},
      {"OnboardUartHoldsItsNumber",
       {{[](FakeSystem &s) {
           s.AddOnboard(2, 4);
           s.Plug(kFtdi);
         },
         {"COM3\t/dev/ttyS2\tSerielle Schnittstelle", "COM4\t" + kFtdiLine},
         {{"com4", kFtdiById}}}}},
  };
  // Every number from COM3 to COM255 taken by an adapter that is not there.
  Case full{"MapFullFromCom3To255", {{}}};
  Step &step = full.steps.front();
  step.change = [](FakeSystem &s) {
    for (int n = 3; n <= 255; ++n) s.MapByHand(n, (s.Root() / "gone" / std::to_string(n)).string());
    s.Plug(kFtdi);
  };
  for (int n = 3; n <= 255; ++n) {
    const std::string target = "<root>/gone/" + std::to_string(n);
    step.lines.push_back("COM" + std::to_string(n) + "\t" + target + "\tnicht angeschlossen");
    step.map["com" + std::to_string(n)] = target;
  }
  step.lines.push_back("keine COM-Nummer frei\t" + kFtdiLine);
  cases.push_back(full);
  return cases;
}

std::string WithRoot(std::string text, const FakeSystem &system) {
  const std::string mark = "<root>";
  const std::size_t at = text.find(mark);
  if (at != std::string::npos) text.replace(at, mark.size(), system.Root().string());
  return text;
}

std::vector<std::string> Lines(const std::vector<Port> &ports) {
  std::vector<std::string> lines;
  for (const Port &port : ports) lines.push_back(PortLine(port));
  return lines;
}

// Files opened in <root>/dev and in its by-id folder while it is watched;
// listing a folder opens only the folder.
class OpenWatch {
 public:
  explicit OpenWatch(const FakeSystem &system) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    ::inotify_add_watch(fd_, (system.Root() / "dev").c_str(), IN_OPEN);
    ::inotify_add_watch(fd_, (system.Root() / "dev/serial/by-id").c_str(), IN_OPEN);
  }
  ~OpenWatch() { ::close(fd_); }
  OpenWatch(const OpenWatch &) = delete;
  OpenWatch &operator=(const OpenWatch &) = delete;

  std::vector<std::string> OpenedFiles() const {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[8192];
    ssize_t got = 0;
    while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
      for (char *p = buffer; p < buffer + got;) {
        const auto *event = reinterpret_cast<const inotify_event *>(p);
        if ((event->mask & IN_ISDIR) == 0) names.emplace_back(event->len > 0 ? event->name : "?");
        p += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }

 private:
  int fd_;
};

TEST(LinuxPortList, FakeSystems) {
  for (const Case &c : Cases()) {
    SCOPED_TRACE(c.name);
    FakeSystem system;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("listing " + std::to_string(i + 1));
      const Step &step = c.steps[i];
      step.change(system);
      std::vector<std::string> lines;
      for (const std::string &line : step.lines) lines.push_back(WithRoot(line, system));
      std::map<std::string, std::string> map;
      for (const auto &[name, target] : step.map) map[name] = WithRoot(target, system);

      const OpenWatch watch(system);
      EXPECT_EQ(Lines(ListPorts(system.Tree())), lines);
      EXPECT_EQ(system.Map(), map);
      EXPECT_EQ(watch.OpenedFiles(), std::vector<std::string>{}) << "device nodes or links were opened";
    }
  }
}

TEST(LinuxPortList, MissingMapFolderIsMadeForTheUserAlone) {
  FakeSystem system;
  system.Plug(kFtdi);
  ASSERT_FALSE(std::filesystem::exists(system.MapFolder().parent_path()));
  EXPECT_EQ(Lines(ListPorts(system.Tree())), std::vector<std::string>{"COM3\t" + kFtdiLine});
  for (const auto &folder : {system.MapFolder(), system.MapFolder().parent_path()}) {
    struct stat st{};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
}

// Without a map folder that can be written, adapters are listed without
// numbers and nothing fails; the onboard port keeps its number.
TEST(LinuxPortList, NoWritableMapFolder) {
  FakeSystem system;
  system.AddOnboard(0, 4);
  system.Plug(kFtdi);
  std::ofstream(system.Base() / "a-file") << "not a folder\n";
  for (const std::filesystem::path &folder : {std::filesystem::path(), system.Base() / "a-file" / "lineio"}) {
    SCOPED_TRACE(folder.string());
    EXPECT_EQ(Lines(ListPorts({system.Root(), folder})),
              (std::vector<std::string>{"COM1\t/dev/ttyS0\tSerielle Schnittstelle",
                                        "keine COM-Nummer (Zuordnung nicht beschreibbar)\t" + kFtdiLine}));
  }
}

TEST(LinuxPortList, ListPortsCommandWritesOneLineEachAndAssignsNumbers) {
  FakeSystem system;
  std::ostringstream none;
  EXPECT_EQ(ListPortsCommand(none, system.Tree()), 0);
  EXPECT_EQ(none.str(), "");

  system.AddOnboard(0, 4);
  system.Plug(kFtdi);
  std::ostringstream out;
  EXPECT_EQ(ListPortsCommand(out, system.Tree()), 0);
  EXPECT_EQ(out.str(), "COM1\t/dev/ttyS0\tSerielle Schnittstelle\nCOM3\t" + kFtdiLine + "\n");
  EXPECT_EQ(system.Map(), (std::map<std::string, std::string>{{"com3", WithRoot(kFtdiById, system)}}));

  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  EXPECT_EQ(ListPortsCommand(broken, system.Tree()), 1);
}

}  // namespace
}  // namespace opgrid::ports
