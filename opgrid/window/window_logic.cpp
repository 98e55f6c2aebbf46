// SPDX-License-Identifier: MIT
#include "window/window_logic.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "devicelink/device_panel.h"
#include "window/scoped_flag.h"

namespace opgrid::window {
namespace {

// The control that shows each view, in the order of editor::View.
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

Command CommandFor(editor::DocumentCommand command) {
  switch (command) {
    case editor::DocumentCommand::Open:
      return Command::OpenProgram;
    case editor::DocumentCommand::Save:
      return Command::SaveProgram;
    case editor::DocumentCommand::SaveAs:
      return Command::SaveProgramAs;
    case editor::DocumentCommand::ExportListing:
      return Command::ExportListing;
  }
  return Command::None;
}

// An open rebuilds the program one instruction at a time, and each append
// selects its line: only the last selection of a list is left to show, so
// that a long program file reaches the screen without selecting (and
// scrolling to) each of its lines in turn. The lists end as they would.
void DropSupersededSelections(std::vector<Change> &changes) {
  std::vector<std::string_view> selected;
  std::vector<bool> keep(changes.size(), true);
  for (std::size_t i = changes.size(); i-- > 0;) {
    if (changes[i].kind != Change::Kind::SelectLine) continue;
    if (std::find(selected.begin(), selected.end(), changes[i].control) != selected.end()) {
      keep[i] = false;
    } else {
      selected.push_back(changes[i].control);
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (!keep[i]) continue;
    if (kept != i) changes[kept] = std::move(changes[i]);
    ++kept;
  }
  changes.resize(kept);
}

}  // namespace

std::span<const FileCommand> FileCommands() {
  static const std::vector<FileCommand> commands = [] {
    std::vector<FileCommand> made;
    for (const editor::DocumentCommandEntry &entry : editor::DocumentCommands()) {
      std::string shortcut = entry.shift ? "Strg+Umschalt+" : "Strg+";
      shortcut += entry.key;
      made.push_back({CommandFor(entry.command), entry.menuText, std::move(shortcut), entry.key, entry.shift});
    }
    return made;
  }();
  return commands;
}

std::string_view SaveDialogTitle(const editor::FileType &type) {
  return type.extension == editor::kListingFileType.extension ? "Listing exportieren" : "Speichern unter";
}

StartArguments ReadStartArguments(std::span<const std::filesystem::path> arguments) {
  const auto isOption = [](const std::filesystem::path &argument) {
    return !argument.native().empty() && argument.native().front() == '-';
  };
  if (arguments.empty()) return {};
  if (arguments.size() == 1 && !isOption(arguments[0]) && !arguments[0].empty()) return {true, arguments[0]};
  if (arguments.size() == 2 && arguments[0] == "--" && !arguments[1].empty()) return {true, arguments[1]};
  return {false, std::nullopt};
}

Action OpenFileAction(std::filesystem::path file) {
  Action action{Command::OpenProgramFile};
  action.file = std::move(file);
  return action;
}

Action ClickAction(std::string_view name) {
  if (const ControlSpec *control = FindControl(name)) return {control->onClick};
  for (const GridButtonSpec &button : GridButtons()) {
    if (button.name == name) return {Command::AppendInstruction, button.entry};
  }
  return {};
}

std::string_view ViewControl(editor::View view) { return kViewControls[static_cast<std::size_t>(view)]; }

WindowLogic::WindowLogic(editor::ProgramListing &listing) : listing_(listing), document_(listing_, *this) {
  listing_.SetObserver(this);
}

WindowLogic::~WindowLogic() { listing_.SetObserver(nullptr); }

void WindowLogic::SetSurface(Surface *surface) {
  std::lock_guard lock(surfaceMutex_);
  surface_ = surface;
}

Changes WindowLogic::Perform(const Action &action) {
  const ScopedFlag performing(inPerform_);
  if (action.command == Command::CloseWindow && !documentBusy_) {
    pending_ = {};
    CloseWindow();
    return std::exchange(pending_, {});
  }
  if (Busy()) {
    Changes refused;
    refused.refused = true;
    return refused;
  }
  pending_ = {};
  using editor::View;
  switch (action.command) {
    case Command::None:
    case Command::CloseWindow:
      break;
    case Command::AppendInstruction:
      if (const editor::CatalogueEntry *entry = action.entry) {
        editor::AppendCatalogueEntry(listing_, *entry);
        EditedProgram();
      }
      break;
    case Command::AppendFFPair:
      listing_.AppendFFPair();
      EditedProgram();
      break;
    case Command::DeleteLastInstruction:
      listing_.DeleteLastInstruction();
      EditedProgram();
      break;
    case Command::NewProgram:
      RunOnDocument([](editor::ProgramDocument &document) { document.NewProgramCommand(); });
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
    case Command::OpenProgram:
      RunOnDocument([](editor::ProgramDocument &document) { document.OpenCommand(); });
      DropSupersededSelections(pending_.changes);
      break;
    case Command::SaveProgram:
      RunOnDocument([](editor::ProgramDocument &document) { document.SaveCommand(); });
      break;
    case Command::SaveProgramAs:
      RunOnDocument([](editor::ProgramDocument &document) { document.SaveAsCommand(); });
      break;
    case Command::ExportListing:
      RunOnDocument([](editor::ProgramDocument &document) { document.ExportListingCommand(); });
      break;
    case Command::OpenProgramFile:
      if (!action.file.empty()) {
        RunOnDocument([&action](editor::ProgramDocument &document) { document.OpenFileCommand(action.file); });
        DropSupersededSelections(pending_.changes);
      }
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

// Closing the window: unsaved changes are asked about first, and the answer
// Abbrechen keeps the window open, with the port (and an operation that
// runs) as they were. Then the port is closed: a running operation stops at
// its next safe point, the device thread closes the port, and DeviceClosed()
// lets the window go. Every request to close meanwhile is answered "not
// yet".
void WindowLogic::CloseWindow() {
  if (deviceClosed_) {
    pending_.closeWindow = true;
    return;
  }
  if (closing_) return;
  bool mayClose = true;
  RunOnDocument([&mayClose](editor::ProgramDocument &document) { mayClose = document.CloseRequested(); });
  if (!mayClose) return;
  if (device_ == nullptr) {
    pending_.closeWindow = true;
    return;
  }
  closing_ = true;
  if (surface_ != nullptr) surface_->ShowBusy(true);
  device_->WindowClosing();
  if (deviceClosed_) pending_.closeWindow = true;
}

void WindowLogic::Cancel() {
  if (device_ != nullptr) device_->Cancel();
}

void WindowLogic::RunOnDocument(const std::function<void(editor::ProgramDocument &)> &command) {
  const ScopedFlag busy(documentBusy_);
  command(document_);
}

void WindowLogic::EditedProgram() { document_.ProgramEdited(); }

void WindowLogic::ApplyPending() {
  if (surface_ == nullptr) return;
  surface_->Apply(pending_);
  pending_.changes.clear();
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
  if (surface_ == nullptr) return;
  // What changed before the message is on the screen while it shows.
  ApplyPending();
  surface_->ShowMessage(text);
}

// --- DocumentHost ------------------------------------------------------------------
// Each dialog shows over what changed before it.

editor::DocumentHost::SaveAnswer WindowLogic::AskSaveChanges(std::string_view question) {
  if (dialogs_ == nullptr) return SaveAnswer::Cancel;
  ApplyPending();
  return dialogs_->AskSaveChanges(question);
}

std::optional<std::filesystem::path> WindowLogic::AskOpenFileName() {
  if (dialogs_ == nullptr) return std::nullopt;
  ApplyPending();
  return dialogs_->AskOpenFileName(editor::kProgramFileType);
}

std::optional<std::filesystem::path> WindowLogic::AskSaveFileName(const editor::FileType &type,
                                                                  const std::filesystem::path &suggested) {
  if (dialogs_ == nullptr) return std::nullopt;
  ApplyPending();
  return dialogs_->AskSaveFileName(type, suggested);
}

void WindowLogic::ShowCaption(std::string_view caption) {
  pending_.changes.push_back({Change::Kind::SetCaption, {}, std::string(caption)});
}

std::string WindowLogic::ListingFileText(std::string_view utf8) {
  return surface_ != nullptr ? surface_->LocalFileText(utf8) : std::string(utf8);
}

bool WindowLogic::Ask(std::string_view question) {
  if (surface_ == nullptr) return false;
  ApplyPending();
  return surface_->Ask(question);
}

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
