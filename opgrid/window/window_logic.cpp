#include "window/window_logic.h"

#include <utility>

namespace opgrid::window {
namespace {

constexpr std::string_view kViewControls[] = {"List1", "List2", "Text3"};

using Operation = void (devicelink::DevicePanel::*)();

// The device panel's operation behind each device button's command.
Operation DeviceOperation(Command command) {
  using devicelink::DevicePanel;
  constexpr std::pair<Command, Operation> kOperations[] = {
      {Command::OpenPort, &DevicePanel::OpenPort},     {Command::ClosePort, &DevicePanel::ClosePort},
      {Command::PulseReset, &DevicePanel::PulseReset}, {Command::PressS2, &DevicePanel::PressS2},
      {Command::SelectPage, &DevicePanel::SelectPage}, {Command::TransferProgram, &DevicePanel::TransferProgram},
  };
  for (const auto &[known, operation] : kOperations) {
    if (known == command) return operation;
  }
  return nullptr;
}

// Marks the logic busy for as long as it lives.
class BusyWhile {
 public:
  explicit BusyWhile(bool &busy) : busy_(busy) { busy_ = true; }
  ~BusyWhile() { busy_ = false; }
  BusyWhile(const BusyWhile &) = delete;
  BusyWhile &operator=(const BusyWhile &) = delete;

 private:
  bool &busy_;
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

Changes WindowLogic::Perform(const Action &action) {
  if (busy_) {
    Changes refused;
    refused.refused = true;
    return refused;
  }
  pending_ = {};
  using editor::View;
  switch (action.command) {
    case Command::None:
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
    case Command::CloseWindow:
      // Closing the window closes the port.
      RunOnDevice(&devicelink::DevicePanel::WindowClosing);
      pending_.heldTheThread = false;
      pending_.closeWindow = true;
      break;
    default:
      if (const auto operation = DeviceOperation(action.command)) RunOnDevice(operation);
      break;
  }
  return std::exchange(pending_, {});
}

// Every device operation goes through here: while it runs the logic is busy
// and refuses every action.
void WindowLogic::RunOnDevice(void (devicelink::DevicePanel::*operation)()) {
  if (panel_ == nullptr) return;
  {
    const BusyWhile busy(busy_);
    (panel_->*operation)();
  }
  pending_.heldTheThread = true;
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
  // A device operation's captions are returned by Perform; one set outside
  // an operation goes to the screen at once.
  if (busy_) {
    pending_.changes.push_back(std::move(change));
  } else if (surface_ != nullptr) {
    Changes now;
    now.changes.push_back(std::move(change));
    surface_->Apply(now);
  }
}

void WindowLogic::ShowMessage(std::string_view text) {
  if (surface_ == nullptr) return;
  // What changed before the message is on the screen while it shows.
  surface_->Apply(pending_);
  pending_.changes.clear();
  surface_->ShowMessage(text);
}

bool WindowLogic::Ask(std::string_view question) {
  if (surface_ == nullptr) return false;
  surface_->Apply(pending_);
  pending_.changes.clear();
  return surface_->Ask(question);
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
