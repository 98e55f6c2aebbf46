// SPDX-License-Identifier: MIT
#include "devicelink/device_link.h"

#include <string>
#include <utility>

namespace opgrid::devicelink {
namespace {

using namespace timing;

// The port text is "COM", the port number as typed, and this.
constexpr const char *kPortSettings = ":19200,N,8,1";

}  // namespace

DeviceLink::DeviceLink(LineioBinding &lineio, WakeUp wake) : lineio_(lineio), wake_(std::move(wake)) {}

DeviceLink::~DeviceLink() {
  Abandon();
  {
    std::lock_guard lock(reportsMutex_);
    wake_ = nullptr;
  }
  thread_.Stop();
}

// ---- The window thread ------------------------------------------------------

void DeviceLink::Hand(std::function<void()> job) {
  stop_ = Stop::None;
  thread_.Run([this, job = std::move(job)] { Execute(job); });
}

void DeviceLink::OpenPort(std::string portNumber) {
  Hand([this, text = "COM" + portNumber + kPortSettings] { Post(PortOpened{lineio_.OPENCOM(text.c_str()) != 0}); });
}

void DeviceLink::CalibrateClock() {
  Hand([this] {
    lineio_.TIMEINIT();
    lineio_.TIMEOUTS(300);
  });
}

void DeviceLink::ClosePort() {
  Hand([this] {
    lineio_.CLOSECOM();
    Post(PortClosed{});
  });
}

void DeviceLink::PulseReset() {
  Hand([this] {
    lineio_.TXD(1);
    lineio_.DELAY(kResetHeldMs);
    lineio_.TXD(0);
    lineio_.DELAY(kAfterResetMs);
  });
}

void DeviceLink::PressS2() {
  Hand([this] {
    PulseS2();
    ReadBack();
  });
}

void DeviceLink::SelectPage(std::optional<int> pages) {
  Hand([this, pages] { SelectPages(pages); });
}

void DeviceLink::ReadOutputs() {
  Hand([this] { ReadBack(); });
}

void DeviceLink::TransferProgram(std::span<const std::uint8_t> bytes) {
  Hand([this, keyed = std::vector<std::uint8_t>(bytes.begin(), bytes.end())] { Transfer(keyed); });
}

void DeviceLink::ClosePortForExit() {
  // Once a load has failed, the library is not asked for again here: the
  // window closes, and nothing can be open in a library never loaded.
  Hand([this] {
    if (!lineio_.LoadFailed()) lineio_.CLOSECOM();
  });
}

void DeviceLink::Cancel() { stop_ = Stop::Cancel; }

void DeviceLink::Abandon() { stop_ = Stop::Abandon; }

std::optional<Report> DeviceLink::NextReport() {
  std::lock_guard lock(reportsMutex_);
  if (reports_.empty()) return std::nullopt;
  Report report = std::move(reports_.front());
  reports_.pop_front();
  return report;
}

// ---- The device thread: running jobs and reporting ---------------------------

void DeviceLink::Execute(const std::function<void()> &job) {
  doneMs_ = 0;
  itemsDone_ = 0;
  try {
    job();
  } catch (const BindingError &error) {
    Post(LibraryMissing{error.library, error.routine, error.reason});
  }
  Post(JobEnded{});
}

void DeviceLink::Post(Report report) {
  WakeUp wake;
  {
    std::lock_guard lock(reportsMutex_);
    reports_.push_back(std::move(report));
    // The window takes every report once woken; one wake-up is enough until
    // it has emptied the queue.
    if (reports_.size() == 1) wake = wake_;
  }
  if (wake) wake();
}

bool DeviceLink::Passed(double ms) {
  doneMs_ += ms;
  Post(Progressed{doneMs_, itemsDone_});
  return stop_ == Stop::None;
}

void DeviceLink::StopHere() {
  // A stop for the closing window (or the end of the link) reads nothing back
  // and says nothing.
  if (stop_ != Stop::Cancel) return;
  ReadBack();
  Post(Stopped{itemsDone_});
}

// ---- The device thread: the keys and the outputs -------------------------------

void DeviceLink::PulseS1() {
  lineio_.DTR(1);
  lineio_.DELAY(kS1HeldMs);
  lineio_.DTR(0);
  lineio_.DELAY(kS1ReleasedMs);
}

void DeviceLink::PulseS2() {
  lineio_.RTS(1);
  lineio_.DELAY(kS2HeldMs);
  lineio_.RTS(0);
  lineio_.DELAY(kS2ReleasedMs);
}

void DeviceLink::ReadBack() {
  // A line counts when its 16-bit result is exactly 1; the calls go in the
  // order of the bits.
  const int cts = lineio_.CTS() == 1 ? 1 : 0;
  const int dsr = lineio_.DSR() == 1 ? 1 : 0;
  const int ri = lineio_.RI() == 1 ? 1 : 0;
  const int dcd = lineio_.DCD() == 1 ? 1 : 0;
  Post(OutputsRead{cts + 2 * dsr + 4 * ri + 8 * dcd});
}

void DeviceLink::SelectPages(std::optional<int> pages) {
  // Restart the controller with S2 held.
  lineio_.RTS(1);
  lineio_.TXD(1);
  lineio_.DELAY(kRestartResetHeldMs);
  lineio_.TXD(0);
  lineio_.DELAY(kRestartS2HeldMs);
  lineio_.RTS(0);
  lineio_.DELAY(kRestartSettleMs);
  if (!Passed(kRestartMs)) return StopHere();
  if (!pages) {
    Post(PageCountRefused{});
    return;
  }
  // A page passes over 16 address steps of two S2 presses each.
  for (int page = 1; page <= *pages; ++page) {
    for (int step = 0; step < kAddressStepsPerPage; ++step) {
      PulseS2();
      if (!Passed(kS2PressMs)) return StopHere();
      lineio_.DELAY(kBetweenStepPressesMs);
      if (!Passed(kBetweenStepPressesMs)) return StopHere();
      PulseS2();
      if (step + 1 < kAddressStepsPerPage && !Passed(kS2PressMs)) return StopHere();
    }
    // The page is complete with its closing wait.
    lineio_.DELAY(kAfterPageMs);
    ++itemsDone_;
    if (!Passed(kS2PressMs + kAfterPageMs)) return StopHere();
  }
  ReadBack();
}

// A byte goes in as two hexadecimal digits, the high one first; a digit d is
// d + 1 presses of S1 followed by one press of S2. False when the job is to
// stop.
bool DeviceLink::KeyByte(int value) {
  // The presses of `digit` up to the release of its S2; false when the job
  // is to stop before that S2.
  const auto keyDigit = [this](int digit) {
    for (int i = 0; i <= digit; ++i) {
      PulseS1();
      if (!Passed(kS1PressMs)) return false;
    }
    PulseS2();
    return true;
  };
  if (!keyDigit(value / 16) || !Passed(kS2PressMs)) return false;
  if (!keyDigit(value & 15)) return false;
  // The byte is complete with the low digit's S2.
  ++itemsDone_;
  return Passed(kS2PressMs);
}

void DeviceLink::Transfer(const std::vector<std::uint8_t> &bytes) {
  for (const std::uint8_t value : bytes) {
    if (!KeyByte(value)) return StopHere();
  }
  if (!KeyByte(kClosingByte)) return StopHere();
  ReadBack();
}

std::unique_ptr<DeviceJobs> StartDeviceLink(WakeUp wake) {
  return std::make_unique<DeviceLink>(ProcessLineio(), std::move(wake));
}

}  // namespace opgrid::devicelink
