#include "window/window_logic.h"

#include <utility>

#include "devicelink/device_panel.h"

namespace opgrid::window {
namespace {

constexpr std::string_view kViewControls[] = {"List1", "List2", "Text3"};

using Operation = bool (devicelink::DeviceControl::*)();

// The device link's operation behind each device button's command.
Operation DeviceOperation(Command command) {
  using devicelink::DeviceControl;
  constexpr std::pair<Command, Operation> kOperations[] = {
      {Command::OpenPort, &DeviceControl::OpenPort},     {Command::ClosePort, &DeviceControl::ClosePort},
      {Command::PulseReset, &DeviceControl::PulseReset}, {Command::PressS2, &DeviceControl::PressS2},
      {Command::SelectPage, &DeviceControl::SelectPage}, {Command::TransferProgram, &DeviceControl::TransferProgram},
  };
  for (const auto &[known, operation] : kOperations) {
    if (known == command) return operation;
  }
  return nullptr;
}

// Marks the logic as inside Perform for as long as it lives.
class Performing {
 public:
  explicit Performing(bool &flag) : flag_(flag), previous_(std::exchange(flag, true)) {}
  ~Performing() { flag_ = previous_; }
  Performing(const Performing &) = delete;
  Performing &operator=(const Performing &) = delete;

 private:
  bool &flag_;
  bool previous_;
};

}  // namespace

Action ClickAction(std::string_view name) {
  if (const ControlSpec *control = FindControl(name)) return {control->onClick};
  for (const GridButtonSpec &button : GridButtons()) {
    if (button.name == name) return {Command::AppendInstruction, button.entry};
  }
  return {};
}

std::string_view ViewControl(editor::View view) {
  switch (view) {
    case editor::View::ListingView:
      return "List1";
    case editor::View::ByteView:
      return "List2";
    case editor::View::ListingTextView:
      return "Text3";
  }
  return "List1";
}

WindowLogic::WindowLogic(editor::ProgramListing &listing) : listing_(listing) { listing_.SetObserver(this); }

WindowLogic::~WindowLogic() { listing_.SetObserver(nullptr); }

void WindowLogic::SetSurface(Surface *surface) {
  std::lock_guard lock(surfaceMutex_);
  surface_ = surface;
}

Changes WindowLogic::Perform(const Action &action) {
  const Performing performing(inPerform_);
  pending_ = {};
  if (action.command == Command::CloseWindow) {
    CloseWindow();
    return std::exchange(pending_, {});
  }
  if (Busy()) {
    pending_.refused = true;
    return std::exchange(pending_, {});
  }
  using editor::View;
  switch (action.command) {
    case Command::None:
    case Command::CloseWindow:
      break;
    case Command::AppendInstruction:
      if (const editor::CatalogueEntry *entry = action.entry) {
        listing_.AppendInstruction(entry->value, entry->codeText, entry->mnemonic, entry->echoToListingText);
      }
      break;
    case Command::AppendFFPair:
      listing_.AppendFFPair();
      break;
    case Command::DeleteLastInstruction:
      listing_.DeleteLastInstruction();
      break;
    case Command::NewProgram:
      listing_.NewProgram();
      break;
    case Command::ShowListingView:
      listing_.ShowView(View::ListingView);
      break;
    case Command::ShowByteView:
      listing_.ShowView(View::ByteView);
      break;
    case Command::ShowListingTextView:
      listing_.ShowView(View::ListingTextView);
      break;
    case Command::SelectLine:
      listing_.SelectLine(action.line);
      break;
    case Command::EditListingText:
      listing_.SetListingText(action.text);
      break;
    default:
      // The device link starts the operation on its thread and returns at
      // once; OperationStarted() has made the window busy by then.
      if (const auto operation = DeviceOperation(action.command); operation != nullptr && device_ != nullptr) {
        (device_->*operation)();
      }
      break;
  }
  return std::exchange(pending_, {});
}

// Closing the window closes the port first: a running operation stops at its
// next safe point, then the device thread closes the port and DeviceClosed()
// lets the window go. Every request to close meanwhile is answered "not yet".
void WindowLogic::CloseWindow() {
  if (device_ == nullptr || deviceClosed_) {
    pending_.closeWindow = true;
    return;
  }
  if (closing_) return;
  closing_ = true;
  if (surface_ != nullptr) surface_->ShowBusy(true);
  device_->WindowClosing();
  if (deviceClosed_) pending_.closeWindow = true;
}

void WindowLogic::Cancel() {
  if (device_ != nullptr) device_->Cancel();
}

std::string WindowLogic::LocalText(std::string_view control) const {
  return surface_ != nullptr ? surface_->LocalText(control) : std::string(FindControl(control)->text);
}

// --- DeviceView ----------------------------------------------------------------

std::string WindowLogic::PortNumberText() const { return LocalText("Text2"); }

std::string WindowLogic::PageCountText() const { return LocalText("Text4"); }

void WindowLogic::SetPortStateCaption(std::string_view caption) {
  Caption({Change::Kind::SetText, "Label11", std::string(caption)});
}

void WindowLogic::SetOutputsCaption(std::string_view caption) {
  Caption({Change::Kind::SetText, "Label21", std::string(caption)});
}

void WindowLogic::Caption(Change change) {
  // The device link's captions arrive on the window thread between events
  // and go to the screen at once.
  if (surface_ == nullptr) return;
  Changes now;
  now.changes.push_back(std::move(change));
  surface_->Apply(now);
}

void WindowLogic::ShowMessage(std::string_view text) {
  if (surface_ != nullptr) surface_->ShowMessage(text);
}

bool WindowLogic::Ask(std::string_view question) { return surface_ != nullptr && surface_->Ask(question); }

void WindowLogic::Post(std::function<void()> task) {
  std::lock_guard lock(surfaceMutex_);
  if (surface_ != nullptr) surface_->Post(std::move(task));
}

void WindowLogic::OperationStarted() {
  busy_ = true;
  if (surface_ != nullptr) surface_->ShowBusy(true);
}

void WindowLogic::ShowProgress(const devicelink::Progress &progress) {
  progressShown_ = true;
  if (surface_ != nullptr) surface_->ShowProgress(progress);
}

void WindowLogic::HideProgress() {
  if (!progressShown_) return;
  progressShown_ = false;
  if (surface_ != nullptr) surface_->HideProgress();
}

void WindowLogic::OperationEnded() {
  busy_ = false;
  if (progressShown_) HideProgress();
  // The closing window stays busy until the port is closed.
  if (surface_ != nullptr && !closing_) surface_->ShowBusy(false);
}

void WindowLogic::DeviceClosed() {
  deviceClosed_ = true;
  if (progressShown_) HideProgress();
  // Inside Perform the window learns it from Changes::closeWindow.
  if (!inPerform_ && surface_ != nullptr) surface_->CloseNow();
}

// --- ListingObserver -------------------------------------------------------------

void WindowLogic::LineAppended(int /*index*/, const std::string &listingLine, const std::string &byteEntry) {
  pending_.changes.push_back({Change::Kind::AppendLine, "List1", listingLine});
  pending_.changes.push_back({Change::Kind::AppendLine, "List2", byteEntry});
}

void WindowLogic::LastLineRemoved(int /*index*/) {
  pending_.changes.push_back({Change::Kind::RemoveLastLine, "List1"});
  pending_.changes.push_back({Change::Kind::RemoveLastLine, "List2"});
}

void WindowLogic::AllLinesRemoved() {
  pending_.changes.push_back({Change::Kind::ClearLines, "List1"});
  pending_.changes.push_back({Change::Kind::ClearLines, "List2"});
}

void WindowLogic::SelectionChanged(std::optional<int> line) {
  pending_.changes.push_back({Change::Kind::SelectLine, "List1", {}, line});
}

void WindowLogic::ListingTextAppended(std::string_view text) {
  pending_.changes.push_back({Change::Kind::AppendText, "Text3", std::string(text)});
}

void WindowLogic::ListingTextReplaced(const std::string &text) {
  pending_.changes.push_back({Change::Kind::SetText, "Text3", text});
}

void WindowLogic::ViewChanged(editor::View view) {
  // Hidden before the other is shown, so that two views are never visible together.
  const std::string_view shown = ViewControl(view);
  for (const std::string_view control : kViewControls) {
    if (control != shown) pending_.changes.push_back({Change::Kind::SetVisible, control, {}, std::nullopt, false});
  }
  pending_.changes.push_back({Change::Kind::SetVisible, shown, {}, std::nullopt, true});
}

}  // namespace opgrid::window
