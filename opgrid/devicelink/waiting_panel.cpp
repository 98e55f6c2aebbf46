// SPDX-License-Identifier: MIT
// The waiting form of the device link: the posting link and its device
// thread, with the caller's thread standing in for the window's event loop
// until each operation has ended.
#include <utility>

#include "devicelink/device_link.h"
#include "devicelink/device_thread.h"

namespace opgrid::devicelink {
namespace {

// Each button method starts an operation on the link and then runs the queue on the calling thread
// until the link reports the end through the DeviceWindow methods below. Captions, messages and
// questions pass straight on to the view.
class WaitingDeviceLink final : public DevicePanel, private DeviceWindow {
 public:
  // The link is handed *this while the object is still being built. That works because link_ is
  // the last member, so the queue and the flags it may reach already exist.
  WaitingDeviceLink(DeviceView &view, const editor::ProgramListing &program, std::function<void()> afterLibraryMissing)
      : view_(view), link_(*this, program, ProcessLineio(), std::move(afterLibraryMissing)) {}

  void OpenPort() override { Wait(&DeviceControl::OpenPort); }
  void ClosePort() override { Wait(&DeviceControl::ClosePort); }
  void PulseReset() override { Wait(&DeviceControl::PulseReset); }
  void PressS2() override { Wait(&DeviceControl::PressS2); }
  void SelectPage() override { Wait(&DeviceControl::SelectPage); }
  void TransferProgram() override { Wait(&DeviceControl::TransferProgram); }
  // A second call returns at once. The first does not return before DeviceClosed has been
  // reported, so the caller may destroy the panel afterwards.
  void WindowClosing() override {
    if (closing_) return;
    closing_ = true;
    link_.WindowClosing();
    queue_.RunUntil([this] { return closed_; });
  }

 private:
  void Wait(bool (DeviceControl::*operation)()) {
    // The flag is cleared before the start: clearing it afterwards could wipe out an end already
    // reported, and the wait would never finish. When the operation returns false there is no
    // wait.
    ended_ = false;
    if ((link_.*operation)()) queue_.RunUntil([this] { return ended_; });
  }

  // DeviceWindow
  std::string PortNumberText() const override { return view_.PortNumberText(); }
  std::string PageCountText() const override { return view_.PageCountText(); }
  void SetPortStateCaption(std::string_view caption) override { view_.SetPortStateCaption(caption); }
  void SetOutputsCaption(std::string_view caption) override { view_.SetOutputsCaption(caption); }
  void ShowMessage(std::string_view text) override { view_.ShowMessage(text); }
  bool Ask(std::string_view question) override { return view_.Ask(question); }
  void Post(std::function<void()> task) override { queue_.Post(std::move(task)); }
  void OperationStarted() override {}
  void ShowProgress(const Progress &) override {}
  void HideProgress() override {}
  void OperationEnded() override { ended_ = true; }
  void DeviceClosed() override { closed_ = true; }

  // Held by reference, so the view has to outlive the panel.
  DeviceView &view_;
  WindowQueue queue_;
  bool ended_ = false;
  bool closing_ = false;
  bool closed_ = false;
  DeviceLink link_;  // last: destroyed first, while the queue still exists
};

}  // namespace

std::unique_ptr<DevicePanel> CreateDeviceLink(DeviceView &view, const editor::ProgramListing &program,
                                              std::function<void()> afterLibraryMissing) {
  return std::make_unique<WaitingDeviceLink>(view, program, std::move(afterLibraryMissing));
}

}  // namespace opgrid::devicelink
