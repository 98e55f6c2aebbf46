// SPDX-License-Identifier: MIT
#include "devicelink/device_link.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "devicelink/leading_number.h"
#include "editor/program_listing.h"

namespace opgrid::devicelink {

using namespace timing;

DeviceLink::DeviceLink(DeviceWindow &window, const editor::ProgramListing &program, LineioBinding &lineio,
                       std::function<void()> afterLibraryMissing)
    : window_(window), program_(program), lineio_(lineio), afterLibraryMissing_(std::move(afterLibraryMissing)) {}

DeviceLink::~DeviceLink() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->changed.notify_all();
  cancel_ = true;
  thread_.Stop();
  std::lock_guard lock(shared_->mutex);
  shared_->alive = false;
}

// ---- The window thread ------------------------------------------------------

bool DeviceLink::Start(std::function<void()> operation) {
  busy_ = true;
  cancel_ = false;
  window_.OperationStarted();
  if (!thread_.Run([this, operation = std::move(operation)] { Execute(operation); })) {
    busy_ = false;
    window_.OperationEnded();
    return false;
  }
  return true;
}

bool DeviceLink::OpenPort() {
  if (!Idle()) return false;
  return Start([this, number = window_.PortNumberText()] { Open(number); });
}

bool DeviceLink::ClosePort() {
  if (!Idle()) return false;
  return Start([this] {
    lineio_.CLOSECOM();
    Caption(&DeviceView::SetPortStateCaption, kPortClosedCaption);
  });
}

bool DeviceLink::PulseReset() {
  if (!Idle()) return false;
  return Start([this] { Reset(); });
}

bool DeviceLink::PressS2() {
  if (!Idle()) return false;
  return Start([this] { PressS2Once(); });
}

bool DeviceLink::SelectPage() {
  if (!Idle()) return false;
  return Start([this, count = window_.PageCountText()] { Pages(count); });
}

bool DeviceLink::TransferProgram() {
  if (!Idle()) return false;
  // The bytes as they are at the click; the model is not read again.
  const std::span<const std::uint8_t> bytes = program_.Bytes();
  return Start([this, values = std::vector<int>(bytes.begin(), bytes.end())] { Transfer(values); });
}

void DeviceLink::Cancel() {
  if (busy_) cancel_ = true;
}

void DeviceLink::WindowClosing() {
  if (closing_) return;
  closing_ = true;
  if (busy_) {
    // The operation stops at its next safe point; Ended() then closes.
    closeRequested_ = true;
    cancel_ = true;
    return;
  }
  StartClose();
}

void DeviceLink::Ended(bool libraryMissing) {
  busy_ = false;
  window_.OperationEnded();
  if (libraryMissing && afterLibraryMissing_) afterLibraryMissing_();
  if (closing_ && !closed_) StartClose();
}

void DeviceLink::StartClose() {
  busy_ = true;
  if (!thread_.Run([this] { Close(); })) Closed(false);
}

void DeviceLink::Closed(bool libraryMissing) {
  busy_ = false;
  closed_ = true;
  if (libraryMissing && afterLibraryMissing_) afterLibraryMissing_();
  window_.DeviceClosed();
}

// ---- The device thread: running operations and reaching the window ----------

bool DeviceLink::Abandoning() const {
  if (closeRequested_) return true;
  std::lock_guard lock(shared_->mutex);
  return shared_->stopping;
}

void DeviceLink::Execute(const std::function<void()> &operation) {
  bool libraryMissing = false;
  try {
    try {
      operation();
    } catch (const Stopped &) {
      // Stopped by "Abbrechen": the keys are released; show where the board
      // is now and how far the operation got. A stop for the closing window
      // (or the end of the link) does neither.
      if (Abandoning() || !plan_) throw;
      EndProgress();
      ShowDeviceOutputs();
      Message(plan_->CancelledText(itemsDone_));
    }
  } catch (const Stopped &) {
  } catch (const BindingError &error) {
    libraryMissing = true;
    try {
      EndProgress();
      Message(error.what());
    } catch (const Stopped &) {
    }
  }
  EndProgress();
  plan_.reset();
  PostToWindow([this, libraryMissing] { Ended(libraryMissing); });
}

void DeviceLink::Close() {
  bool libraryMissing = false;
  try {
    // Once a load has failed, the library is not asked for again here: the
    // window closes, and nothing can be open in a library never loaded.
    if (!lineio_.LoadFailed()) lineio_.CLOSECOM();
  } catch (const BindingError &error) {
    libraryMissing = true;
    try {
      Message(error.what());
    } catch (const Stopped &) {
    }
  }
  PostToWindow([this, libraryMissing] { Closed(libraryMissing); });
}

void DeviceLink::PostToWindow(std::function<void()> task) {
  window_.Post([shared = shared_, task = std::move(task)] {
    {
      std::lock_guard lock(shared->mutex);
      if (!shared->alive) return;
    }
    task();
  });
}

void DeviceLink::OnWindow(std::function<void()> task) {
  auto done = std::make_shared<bool>(false);
  PostToWindow([shared = shared_, done, task = std::move(task)] {
    task();
    {
      std::lock_guard lock(shared->mutex);
      *done = true;
    }
    shared->changed.notify_all();
  });
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait(lock, [&] { return *done || shared_->stopping; });
  if (!*done) throw Stopped{};
}

void DeviceLink::Caption(void (DeviceView::*set)(std::string_view), std::string caption) {
  OnWindow([this, set, caption = std::move(caption)] { (window_.*set)(caption); });
}

void DeviceLink::Message(std::string text) {
  OnWindow([this, text = std::move(text)] { window_.ShowMessage(text); });
}

bool DeviceLink::Question(std::string text) {
  bool yes = false;
  OnWindow([this, &yes, text = std::move(text)] { yes = window_.Ask(text); });
  return yes;
}

void DeviceLink::BeginProgress(ProgressPlan plan) {
  plan_.emplace(std::move(plan));
  doneMs_ = 0;
  itemsDone_ = 0;
  lastReported_ = plan_->At(0, 0);
  progressShown_ = true;
  PostToWindow([this, progress = lastReported_] { window_.ShowProgress(progress); });
}

void DeviceLink::EndProgress() {
  if (!progressShown_) return;
  progressShown_ = false;
  PostToWindow([this] { window_.HideProgress(); });
}

void DeviceLink::SafePoint() {
  if (plan_ && progressShown_) {
    Progress progress = plan_->At(doneMs_, itemsDone_);
    if (progress.text != lastReported_.text || progress.percent != lastReported_.percent) {
      lastReported_ = progress;
      PostToWindow([this, progress = std::move(progress)] { window_.ShowProgress(progress); });
    }
  }
  if (cancel_) throw Stopped{};
}

void DeviceLink::Passed(double ms) {
  if (!plan_) return;
  doneMs_ += ms;
  SafePoint();
}

// ---- The device thread: the operations ---------------------------------------

void DeviceLink::Open(const std::string &portNumber) {
  const std::string portText = "COM" + portNumber + kPortSettings;
  if (lineio_.OPENCOM(portText.c_str()) != 0) {
    Caption(&DeviceView::SetPortStateCaption, kPortOpenCaption);
  } else {
    Caption(&DeviceView::SetPortStateCaption, kPortClosedCaption);
    // Nothing is called while the box is shown.
    Message(kPortUnavailableMessage);
  }
  // After every attempt: calibrate the clock that the waits run on, and set
  // the timeouts that replace those of the open.
  lineio_.TIMEINIT();
  lineio_.TIMEOUTS(300);
}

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

void DeviceLink::Reset() {
  lineio_.TXD(1);
  lineio_.DELAY(kResetHeldMs);
  lineio_.TXD(0);
  lineio_.DELAY(kAfterResetMs);
}

void DeviceLink::PressS2Once() {
  PulseS2();
  ShowDeviceOutputs();
}

void DeviceLink::ShowDeviceOutputs() {
  // A line counts when its 16-bit result is exactly 1; the calls go in the
  // order of the bits.
  const int cts = lineio_.CTS() == 1 ? 1 : 0;
  const int dsr = lineio_.DSR() == 1 ? 1 : 0;
  const int ri = lineio_.RI() == 1 ? 1 : 0;
  const int dcd = lineio_.DCD() == 1 ? 1 : 0;
  const int value = cts + 2 * dsr + 4 * ri + 8 * dcd;
  Caption(&DeviceView::SetOutputsCaption, std::string(1, "0123456789ABCDEF"[value]));
}

void DeviceLink::Pages(const std::string &pageCount) {
  // The whole part of the count, in an integer; less than one page steps
  // none. A count that is no number, or more pages than any program has, is
  // refused once the restart has been made.
  const double number = LeadingNumber(pageCount);
  const bool invalid = std::isnan(number) || number >= kMostPages + 1;
  const int pages = invalid || !(number >= 1) ? 0 : static_cast<int>(std::floor(number));
  ProgressPlan plan = ProgressPlan::PageSelection(pages);
  if (plan.TotalMs() > kAskBeyondMs) {
    if (!Question(LongPageSelectionQuestion(pages)) || cancel_) return;  // nothing pressed
  }
  BeginProgress(std::move(plan));

  // Restart the controller with S2 held.
  lineio_.RTS(1);
  lineio_.TXD(1);
  lineio_.DELAY(kRestartResetHeldMs);
  lineio_.TXD(0);
  lineio_.DELAY(kRestartS2HeldMs);
  lineio_.RTS(0);
  lineio_.DELAY(kRestartSettleMs);
  Passed(kRestartMs);

  if (invalid) {
    EndProgress();
    Message(kInvalidPageCountMessage);
  }
  // A page passes over 16 address steps of two S2 presses each.
  for (int page = 1; page <= pages; ++page) {
    for (int step = 0; step < kAddressStepsPerPage; ++step) {
      PulseS2();
      Passed(kS2PressMs);
      lineio_.DELAY(kBetweenStepPressesMs);
      Passed(kBetweenStepPressesMs);
      PulseS2();
      if (step + 1 < kAddressStepsPerPage) Passed(kS2PressMs);
    }
    // The page is complete with its closing wait.
    lineio_.DELAY(kAfterPageMs);
    doneMs_ += kS2PressMs + kAfterPageMs;
    ++itemsDone_;
    SafePoint();
  }
  EndProgress();
  ShowDeviceOutputs();
}

// A byte goes in as two hexadecimal digits, the high one first; a digit d is
// d + 1 presses of S1 followed by one press of S2.
void DeviceLink::KeyByte(int value) {
  const int high = value / 16;
  const int low = value & 15;
  for (int i = 0; i <= high; ++i) {
    PulseS1();
    Passed(kS1PressMs);
  }
  PulseS2();
  Passed(kS2PressMs);
  for (int i = 0; i <= low; ++i) {
    PulseS1();
    Passed(kS1PressMs);
  }
  PulseS2();
  // The byte is complete with this press.
  doneMs_ += kS2PressMs;
  ++itemsDone_;
  SafePoint();
}

void DeviceLink::Transfer(std::vector<int> values) {
  // The program's bytes in address order, then one closing byte 0.
  values.push_back(0);
  BeginProgress(ProgressPlan::Transfer(values));
  for (int value : values) KeyByte(value);
  EndProgress();
  ShowDeviceOutputs();
}

std::unique_ptr<DeviceControl> StartDeviceLink(DeviceWindow &window, const editor::ProgramListing &program) {
  return std::make_unique<DeviceLink>(window, program, ProcessLineio());
}

}  // namespace opgrid::devicelink
