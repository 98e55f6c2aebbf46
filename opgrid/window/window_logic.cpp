// SPDX-License-Identifier: MIT
#include "window/window_logic.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

#include "ports/port_texts.h"
#include "window/scoped_flag.h"

namespace opgrid::window {
namespace {

std::string MissingMessage(const devicelink::LibraryMissing &missing) {
  return LibraryMissingMessage(missing.library, missing.routine, missing.reason);
}

// The control that shows each view, in the order of editor::View.
constexpr std::string_view kViewControls[] = {"List1", "List2", "Text3"};
// The box of the port number that "Open" opens.
constexpr std::string_view kPortBox = "Text2";

bool IsListingBox(std::string_view control) {
  return std::find(std::begin(kViewControls), std::end(kViewControls), control) != std::end(kViewControls);
}

// The device link's job behind each device button without arguments.
using Job = void (devicelink::DeviceJobs::*)();
Job SimpleJob(Command command) {
  switch (command) {
    case Command::ClosePort:
      return &devicelink::DeviceJobs::ClosePort;
    case Command::PulseReset:
      return &devicelink::DeviceJobs::PulseReset;
    case Command::PressS2:
      return &devicelink::DeviceJobs::PressS2;
    default:
      return nullptr;
  }
}

bool IsDeviceCommand(Command command) {
  return command == Command::OpenPort || command == Command::SelectPage || command == Command::TransferProgram ||
         SimpleJob(command) != nullptr;
}

std::optional<GridMove> GridMoveOf(Key key) {
  switch (key) {
    case Key::Left:
      return GridMove::Left;
    case Key::Right:
      return GridMove::Right;
    case Key::Up:
      return GridMove::Up;
    case Key::Down:
      return GridMove::Down;
    case Key::Home:
      return GridMove::RowStart;
    case Key::End:
      return GridMove::RowEnd;
    case Key::Enter:
    case Key::F5:
      break;
  }
  return std::nullopt;
}

// The option buttons of the frame `frame`, in the table's order.
std::vector<const ControlSpec *> OptionsOf(std::string_view frame) {
  std::vector<const ControlSpec *> options;
  for (const ControlSpec &control : FormControls()) {
    if (control.kind == ControlKind::OptionButton && control.parent == frame) options.push_back(&control);
  }
  return options;
}

// An open rebuilds the program one instruction at a time, and each append
// selects its line: only the last selection of a list is left to show, so
// that a long program file reaches the screen without selecting (and
// scrolling to) each of its lines in turn. The lists end as they would.
void DropSupersededSelections(std::vector<Change> &changes) {
  // Holds the lists whose last selection has been met; walking backwards meets that one first.
  std::vector<std::string_view> selected;
  std::vector<bool> keep(changes.size(), true);
  // The test lowers i before the body runs, so the unsigned index goes from size - 1 down to 0 and
  // an empty vector skips the loop.
  for (std::size_t i = changes.size(); i-- > 0;) {
    if (changes[i].kind != Change::Kind::SelectLine) continue;
    if (std::find(selected.begin(), selected.end(), changes[i].control) != selected.end()) {
      // With select 1, append, select 2 on List1, index 2 is kept and index 0 is dropped, which
      // leaves append, select 2.
      keep[i] = false;
    } else {
      selected.push_back(changes[i].control);
    }
  }
  // Moves the kept changes forward in their old order; the test against i avoids moving an element
  // onto itself.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (!keep[i]) continue;
    if (kept != i) changes[kept] = std::move(changes[i]);
    ++kept;
  }
  changes.resize(kept);
}

// Collects the changes of one Perform or TakeDeviceReports into `pending`,
// keeping those of an outer one aside meanwhile.
class Collecting {
 public:
  explicit Collecting(Changes &pending) : pending_(pending), outer_(std::exchange(pending, {})) {}
  Changes Done() { return std::exchange(pending_, std::move(outer_)); }

 private:
  Changes &pending_;
  Changes outer_;
};

template <class... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};
template <class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

}  // namespace

// --- Actions of the native events ------------------------------------------------

Action ClickAction(std::string_view name) {
  if (const ControlSpec *control = FindControl(name)) return {control->onClick};
  if (const GridButtonSpec *button = FindGridButton(name)) return {Command::AppendInstruction, button->entry};
  return {};
}

Action SelectionAction(std::string_view list, std::optional<int> line) {
  const ControlSpec *control = FindControl(list);
  Action action{control != nullptr ? control->onChange : Command::None};
  action.line = line;
  return action;
}

Action TextAction(std::string_view box, std::string utf8, std::string local) {
  const ControlSpec *control = FindControl(box);
  Action action{control != nullptr ? control->onChange : Command::None};
  action.control = box;
  action.text = std::move(utf8);
  action.localText = std::move(local);
  return action;
}

Action KeyAction(std::string_view control, Key key) {
  Action action{Command::PressKey};
  action.control = control;
  action.key = key;
  return action;
}

Action AccessKeyAction(char letter) {
  Action action{Command::AccessKey};
  action.letter = letter;
  return action;
}

Action CloseAction() { return {Command::CloseWindow}; }

Action CancelAction() { return {Command::CancelOperation}; }

Action AnswerAction(bool yes) {
  Action action{Command::Answer};
  action.yes = yes;
  return action;
}

Action ShownAction() { return {Command::WindowShown}; }

Action ToolTipAction(std::string_view control) {
  Action action{Command::ShowToolTip};
  action.control = control;
  return action;
}

Action OpenFileAction(std::filesystem::path file) {
  Action action{Command::OpenProgramFile};
  action.file = std::move(file);
  return action;
}

Action DropAction(std::vector<std::filesystem::path> files) {
  if (files.size() != 1 || files.front().empty()) return {};
  return OpenFileAction(std::move(files.front()));
}

// Compares the extension alone: a type with the listing's extension gets the export title, and
// every other type the general one.
std::string_view SaveDialogTitle(const editor::FileType &type) {
  return type.extension == editor::kListingFileType.extension ? "Listing exportieren" : "Speichern unter";
}

StartArguments ReadStartArguments(std::span<const std::filesystem::path> arguments) {
  const auto isOption = [](const std::filesystem::path &argument) {
    return !argument.native().empty() && argument.native().front() == '-';
  };
  if (arguments.empty()) return {};
  // A lone "--" begins with '-' and so fails here, then fails the next test by its count, and is
  // refused.
  if (arguments.size() == 1 && !isOption(arguments[0]) && !arguments[0].empty()) return {true, arguments[0]};
  // The file after "--" is not tested for a leading '-': "--" with "-a.hex" opens "-a.hex", while
  // "--" with an empty name is refused.
  if (arguments.size() == 2 && arguments[0] == "--" && !arguments[1].empty()) return {true, arguments[1]};
  return {false, std::nullopt};
}

// Uses the enum's value as the index, so a new editor::View needs its control at the same place in
// kViewControls.
std::string_view ViewControl(editor::View view) { return kViewControls[static_cast<std::size_t>(view)]; }

// --- The logic ----------------------------------------------------------------------

WindowLogic::WindowLogic(editor::ProgramListing &listing, FileTextEncoding fileText)
    : listing_(listing),
      fileText_(std::move(fileText)),
      ports_([] { return ports::ListPorts(); }),
      document_(listing_, *this) {
  for (const ControlSpec &control : FormControls()) {
    if (control.kind == ControlKind::OptionButton && control.markedAtStart) markedView_ = control.name;
    if (control.onChange == Command::TypeText) typed_.emplace_back(control.name, std::string(control.text));
  }
  listing_.SetObserver(this);
}

WindowLogic::~WindowLogic() { listing_.SetObserver(nullptr); }

bool WindowLogic::Busy() const {
  return !std::holds_alternative<Idle>(phase_) || insideDialogs_ || awaiting_.has_value();
}

Changes WindowLogic::Perform(const Action &action) {
  Collecting collecting(pending_);
  Handle(action);
  TellSimulation();
  return collecting.Done();
}

Changes WindowLogic::TakeDeviceReports() {
  Collecting collecting(pending_);
  DrainReports();
  TellSimulation();
  return collecting.Done();
}

bool WindowLogic::HasContextMenu(std::string_view control) { return IsListingBox(control) || control == kPortBox; }

// Once per action, so that a program opened from its file, rebuilt one
// instruction at a time, is handed over once.
void WindowLogic::TellSimulation() {
  if (simulation_ == nullptr) return;
  if (pending_.closeWindow) {
    simulation_->Close();
  } else if (std::exchange(programChanged_, false)) {
    simulation_->ProgramChanged(listing_.Bytes());
  }
}

std::vector<MenuEntry> WindowLogic::ContextMenu(std::string_view control) const {
  std::vector<MenuEntry> entries;
  if (Busy() || !HasContextMenu(control)) return entries;
  if (control == kPortBox) {
    entries.push_back({std::string(ports::kMenuHeading), Action{}, true});
    for (const ports::MenuEntry &port : ports::MenuEntries(ports_())) {
      Action choose{Command::ChoosePort};
      choose.text = std::to_string(port.number);
      entries.push_back({port.text, std::move(choose)});
    }
    return entries;
  }
  for (const FileCommand &file : FileCommands()) {
    entries.push_back({std::string(file.menuText) + "\t" + file.shortcutText, Action{file.command}});
  }
  if (simulation_ != nullptr) {
    entries.push_back({std::string(kSimulationMenuText) + "\t" + std::string(kSimulationShortcutText),
                       Action{Command::OpenSimulation}});
  }
  return entries;
}

bool WindowLogic::TakesDrop(const std::vector<std::filesystem::path> &files) const {
  return !Busy() && DropAction(files).command != Command::None;
}

std::string *WindowLogic::TypedText(std::string_view control) {
  for (auto &[name, text] : typed_) {
    if (name == control) return &text;
  }
  return nullptr;
}

void WindowLogic::Handle(const Action &action) {
  switch (action.command) {
    case Command::TypeText:
      // What the box shows, also while busy: an operation reads it later.
      if (std::string *typed = TypedText(action.control)) *typed = action.localText;
      if (action.control == kPortBox) DescribePortBox(ports_());
      return;
    case Command::ShowToolTip:
      if (action.control == kPortBox) DescribePortBox(ports_());
      return;
    case Command::Answer:
      Answered(action.yes);
      return;
    case Command::CloseWindow:
      CloseWindow();
      return;
    case Command::CancelOperation:
      CancelOperation();
      return;
    case Command::OpenSimulation:
      // Beside everything else, also during an operation.
      if (simulation_ != nullptr) simulation_->Show(listing_.Bytes());
      return;
    case Command::PressKey:
      if (action.key == Key::F5) {
        Handle({Command::OpenSimulation});
        return;
      }
      break;
    default:
      break;
  }
  if (Busy()) {
    pending_.refused = true;
    return;
  }
  HandleWhileIdle(action);
}

void WindowLogic::HandleWhileIdle(const Action &action) {
  switch (action.command) {
    case Command::AppendInstruction:
      if (action.entry != nullptr) {
        editor::AppendCatalogueEntry(listing_, *action.entry);
        document_.ProgramEdited();
      }
      break;
    case Command::AppendFFPair:
      listing_.AppendFFPair();
      document_.ProgramEdited();
      break;
    case Command::DeleteLastInstruction:
      listing_.DeleteLastInstruction();
      document_.ProgramEdited();
      break;
    case Command::NewProgram:
      RunOnDocument([](editor::ProgramDocument &document) { document.NewProgramCommand(); });
      break;
    case Command::ShowListingView:
    case Command::ShowByteView:
    case Command::ShowListingTextView:
      ShowView(action.command);
      break;
    case Command::SelectLine:
      listing_.SelectLine(action.line);
      break;
    case Command::EditListingText:
      listing_.SetListingText(action.text);
      break;
    case Command::PressKey:
      pending_.passOn = !TakeKey(action.control, action.key);
      break;
    case Command::AccessKey:
      pending_.passOn = !TakeAccessKey(action.letter);
      break;
    case Command::WindowShown:
      // At start the box names the one port there is, unless that is COM1
      // (or there are several, or none): then it stays at 1.
      if (!std::exchange(shown_, true)) {
        const std::vector<ports::Port> ports = ports_();
        ShowPortText(ports::StartPortText(ports), ports);
      }
      break;
    case Command::ChoosePort:
      ShowPortText(action.text, ports_());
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
      if (IsDeviceCommand(action.command)) StartOperation(action.command);
      break;
  }
}

void WindowLogic::ShowView(Command command) {
  using editor::View;
  listing_.ShowView(command == Command::ShowByteView          ? View::ByteView
                    : command == Command::ShowListingTextView ? View::ListingTextView
                                                              : View::ListingView);
  // The option of the view is marked, the others of its frame are not; a
  // click has marked it already, a key has not.
  const auto option = std::find_if(FormControls().begin(), FormControls().end(), [&](const ControlSpec &control) {
    return control.kind == ControlKind::OptionButton && control.onClick == command;
  });
  if (option == FormControls().end() || option->name == markedView_) return;
  markedView_ = option->name;
  Add({Change::Kind::SetMarked, option->name, {}, std::nullopt, true});
  for (const ControlSpec *other : OptionsOf(option->parent)) {
    if (other->name != markedView_) Add({Change::Kind::SetMarked, other->name, {}, std::nullopt, false});
  }
}

// The grid's arrow keys and Enter, which clicks a grid button as Space does;
// the views' arrow keys; Up and Down in the port box, which step to the next
// or previous port that is there; and Enter in a text box that starts an
// operation. Every other key is the control's own.
bool WindowLogic::TakeKey(std::string_view control, Key key) {
  if (key == Key::Enter) {
    if (FindGridButton(control) != nullptr) {
      HandleWhileIdle(ClickAction(control));
      return true;
    }
    const ControlAccess *access = FindAccess(control);
    if (access == nullptr || access->onEnter == Command::None) return false;
    HandleWhileIdle({access->onEnter});
    return true;
  }
  if (control == kPortBox && (key == Key::Up || key == Key::Down)) {
    // Where there is no port that way, the box keeps its text.
    const std::vector<ports::Port> ports = ports_();
    const std::string &typed = *TypedText(kPortBox);
    const std::optional<int> next =
        key == Key::Up ? ports::NextPresentPort(ports, typed) : ports::PreviousPresentPort(ports, typed);
    if (next) ShowPortText(std::to_string(*next), ports);
    return true;
  }
  const std::optional<GridMove> move = GridMoveOf(key);
  if (FindGridButton(control) != nullptr) {
    Add({Change::Kind::Focus, GridNeighbour(control, *move)});
    return true;
  }
  const ControlSpec *spec = FindControl(control);
  if (spec == nullptr || spec->kind != ControlKind::OptionButton || key == Key::Home || key == Key::End) return false;
  // As the system's option buttons do: the next or previous of the frame in
  // the table's order, round at the ends, takes the focus and is chosen.
  const std::vector<const ControlSpec *> group = OptionsOf(spec->parent);
  const auto at = std::find(group.begin(), group.end(), spec) - group.begin();
  const auto size = static_cast<std::ptrdiff_t>(group.size());
  const std::ptrdiff_t step = key == Key::Down || key == Key::Right ? 1 : -1;
  const ControlSpec *next = group[static_cast<std::size_t>((at + step + size) % size)];
  Add({Change::Kind::Focus, next->name});
  HandleWhileIdle(ClickAction(next->name));
  return true;
}

// Alt with an access key does what a mnemonic does: it clicks the shown
// button or option of that key, or puts the focus into the shown list or
// text box (where several share a key, the one shown).
bool WindowLogic::TakeAccessKey(char letter) {
  for (const ControlAccess &access : AccessTable()) {
    if (access.accessKey != letter || !Shown(access.control)) continue;
    Add({Change::Kind::Focus, access.control});
    const ControlSpec *spec = FindControl(access.control);
    if (spec != nullptr && (spec->kind == ControlKind::PushButton || spec->kind == ControlKind::OptionButton)) {
      HandleWhileIdle(ClickAction(access.control));
    }
    return true;
  }
  return false;
}

void WindowLogic::ShowPortText(std::string text, const std::vector<ports::Port> &ports) {
  std::string &typed = *TypedText(kPortBox);
  if (typed != text) {
    // The digits are the same in every encoding.
    typed = std::move(text);
    Add({Change::Kind::SetText, kPortBox, typed});
  }
  DescribePortBox(ports);
}

void WindowLogic::DescribePortBox(const std::vector<ports::Port> &ports) {
  Add({Change::Kind::SetDescription, kPortBox, ports::PortBoxDescription(ports, *TypedText(kPortBox))});
}

bool WindowLogic::Shown(std::string_view control) const {
  if (IsListingBox(control)) return ViewControl(listing_.VisibleView()) == control;
  const ControlSpec *spec = FindControl(control);
  return spec != nullptr && spec->visibleAtStart;
}

void WindowLogic::RunOnDocument(const std::function<void(editor::ProgramDocument &)> &command) {
  {
    const ScopedFlag inside(insideDialogs_);
    command(document_);
  }
  DrainReports();
}

// Closing the window: unsaved changes are asked about first, and the answer
// Abbrechen keeps the window open, with the port (and an operation that
// runs) as they were. Then the port is closed: a running operation stops at
// its next safe point, the device thread closes the port, and then the window
// may go. Every request to close meanwhile is answered "not yet"; one while a
// box is shown goes ahead once the box is answered.
void WindowLogic::CloseWindow() {
  if (std::holds_alternative<Closed>(phase_)) {
    pending_.closeWindow = true;
    return;
  }
  if (awaiting_) {
    awaiting_->close = true;
    return;
  }
  // Not while the port is being closed, nor while a file command's dialogs
  // are up (the close question's among them).
  if (std::holds_alternative<ClosingPort>(phase_) || insideDialogs_) return;
  if (auto *operation = std::get_if<Operation>(&phase_); operation != nullptr && operation->closing) return;
  bool mayClose = true;
  RunOnDocument([&mayClose](editor::ProgramDocument &document) { mayClose = document.CloseRequested(); });
  if (!mayClose) return;
  if (auto *operation = std::get_if<Operation>(&phase_)) {
    operation->closing = true;
    device_->Abandon();
    MaybeEndOperation();
    return;
  }
  if (std::holds_alternative<Idle>(phase_)) {
    if (device_ != nullptr) Add({Change::Kind::SetBusy, {}, {}, std::nullopt, true});
    StartClosingPort();
  }
}

void WindowLogic::CancelOperation() {
  auto *operation = std::get_if<Operation>(&phase_);
  if (operation == nullptr || !operation->shown || operation->cancelTaken) return;
  // The dialog stays up, its button disabled: the operation stops at its next
  // safe point, and then the message says how far it got.
  operation->cancelTaken = true;
  device_->Cancel();
  ShowProgress(*operation);
}

void WindowLogic::Answered(bool yes) {
  if (!awaiting_) return;
  const auto [then, close] = *std::exchange(awaiting_, std::nullopt);
  if (auto *operation = std::get_if<Operation>(&phase_)) {
    switch (then) {
      case Then::Nothing:
        break;
      case Then::CalibrateClock:
        Hand(*operation, &devicelink::DeviceJobs::CalibrateClock);
        break;
      case Then::ReadOutputs:
        Hand(*operation, &devicelink::DeviceJobs::ReadOutputs);
        break;
      case Then::SelectPage:
        // "Nein", or the window is to close: nothing is pressed.
        if (yes && !close) StartPageSelection(*operation);
        break;
    }
    MaybeEndOperation();
  }
  if (close) CloseWindow();
  DrainReports();
}

void WindowLogic::Ask(Dialog::Kind kind, std::string text, Then then) {
  awaiting_ = Awaiting{then};
  pending_.dialog = Dialog{kind, std::move(text)};
}

// --- Device operations ----------------------------------------------------------------

void WindowLogic::StartOperation(Command command) {
  if (device_ == nullptr) return;
  Operation operation{command};
  Add({Change::Kind::SetBusy, {}, {}, std::nullopt, true});
  switch (command) {
    case Command::OpenPort:
      device_->OpenPort(*TypedText(kPortBox));
      ++operation.jobs;
      break;
    case Command::SelectPage: {
      // The question depends on the typed count only, so it comes before
      // anything is pressed.
      operation.pages = ReadPageCount(*TypedText("Text4"));
      operation.plan = ProgressPlan::PageSelection(operation.pages.value_or(0));
      if (operation.plan->TotalMs() > kAskBeyondMs) {
        Ask(Dialog::Kind::Question, LongPageSelectionQuestion(*operation.pages), Then::SelectPage);
      } else {
        StartPageSelection(operation);
      }
      break;
    }
    case Command::TransferProgram: {
      // The bytes as they are at the click; the model is not read again.
      const std::span<const std::uint8_t> bytes = listing_.Bytes();
      std::vector<std::uint8_t> keyed(bytes.begin(), bytes.end());
      keyed.push_back(devicelink::kClosingByte);
      operation.plan = ProgressPlan::Transfer(keyed);
      operation.shown = operation.plan->At(0, 0);
      ShowProgress(operation);
      device_->TransferProgram(bytes);
      ++operation.jobs;
      break;
    }
    default:
      Hand(operation, SimpleJob(command));
      break;
  }
  phase_ = std::move(operation);
}

void WindowLogic::StartPageSelection(Operation &operation) {
  operation.shown = operation.plan->At(0, 0);
  ShowProgress(operation);
  device_->SelectPage(operation.pages);
  ++operation.jobs;
}

void WindowLogic::Hand(Operation &operation, void (devicelink::DeviceJobs::*job)()) {
  (device_->*job)();
  ++operation.jobs;
}

void WindowLogic::DrainReports() {
  if (device_ == nullptr) return;
  while (!awaiting_) {
    std::optional<devicelink::Report> report = std::exchange(heldBack_, std::nullopt);
    if (!report) report = device_->NextReport();
    if (!report) return;
    if (insideDialogs_ && !std::holds_alternative<devicelink::Progressed>(*report)) {
      heldBack_ = std::move(report);
      return;
    }
    if (auto *operation = std::get_if<Operation>(&phase_)) {
      OnReport(*operation, *report);
    } else if (std::holds_alternative<ClosingPort>(phase_)) {
      if (const auto *missing = std::get_if<devicelink::LibraryMissing>(&*report)) {
        Ask(Dialog::Kind::Message, MissingMessage(*missing), Then::Nothing);
      } else if (std::holds_alternative<devicelink::JobEnded>(*report)) {
        phase_ = Closed{};
        pending_.closeWindow = true;
      }
    }
  }
}

void WindowLogic::OnReport(Operation &operation, const devicelink::Report &report) {
  using namespace devicelink;
  // The progress dialog goes before anything else of the operation shows.
  if (!std::holds_alternative<Progressed>(report)) HideProgress(operation);
  std::visit(Overloaded{
                 [&](const Progressed &progressed) {
                   if (!operation.shown || !operation.plan) return;
                   Progress now = operation.plan->At(progressed.doneMs, progressed.itemsDone);
                   if (now == *operation.shown) return;
                   operation.shown = std::move(now);
                   ShowProgress(operation);
                 },
                 [&](const PortOpened &opened) {
                   Add({Change::Kind::SetText, "Label11",
                        std::string(opened.opened ? kPortOpenCaption : kPortClosedCaption)});
                   // After every attempt the clock is calibrated; after a failed
                   // one only once its message has been dismissed, so that
                   // nothing is called while the box is shown.
                   if (opened.opened) {
                     Hand(operation, &DeviceJobs::CalibrateClock);
                   } else {
                     Ask(Dialog::Kind::Message, std::string(kPortUnavailableMessage), Then::CalibrateClock);
                   }
                 },
                 [&](const PortClosed &) { Add({Change::Kind::SetText, "Label11", std::string(kPortClosedCaption)}); },
                 [&](const OutputsRead &outputs) {
                   Add({Change::Kind::SetText, "Label21", OutputsCaption(outputs.value)});
                 },
                 [&](const Stopped &stopped) {
                   if (operation.plan) {
                     Ask(Dialog::Kind::Message, operation.plan->CancelledText(stopped.itemsDone), Then::Nothing);
                   }
                 },
                 [&](const PageCountRefused &) {
                   Ask(Dialog::Kind::Message, std::string(kInvalidPageCountMessage), Then::ReadOutputs);
                 },
                 [&](const LibraryMissing &missing) {
                   Ask(Dialog::Kind::Message, MissingMessage(missing), Then::Nothing);
                 },
                 [&](const JobEnded &) {
                   --operation.jobs;
                   MaybeEndOperation();
                 },
             },
             report);
}

void WindowLogic::ShowProgress(const Operation &operation) {
  Change change{Change::Kind::ShowProgress};
  change.progress = *operation.shown;
  change.on = !operation.cancelTaken;
  Add(std::move(change));
}

void WindowLogic::HideProgress(Operation &operation) {
  if (!operation.shown) return;
  operation.shown.reset();
  Add({Change::Kind::HideProgress});
}

void WindowLogic::MaybeEndOperation() {
  auto *operation = std::get_if<Operation>(&phase_);
  if (operation == nullptr || operation->jobs > 0 || awaiting_) return;
  HideProgress(*operation);
  if (operation->closing) {
    // The closing window stays busy until the port is closed.
    StartClosingPort();
    return;
  }
  phase_ = Idle{};
  Add({Change::Kind::SetBusy, {}, {}, std::nullopt, false});
}

void WindowLogic::StartClosingPort() {
  if (device_ == nullptr) {
    phase_ = Closed{};
    pending_.closeWindow = true;
    return;
  }
  device_->ClosePortForExit();
  phase_ = ClosingPort{};
}

// --- DocumentHost ------------------------------------------------------------------
// Each dialog shows over what changed before it.

editor::DocumentHost::SaveAnswer WindowLogic::AskSaveChanges(std::string_view question) {
  if (dialogs_ == nullptr) return SaveAnswer::Cancel;
  return dialogs_->AskSaveChanges(std::exchange(pending_.changes, {}), question);
}

std::optional<std::filesystem::path> WindowLogic::AskOpenFileName() {
  if (dialogs_ == nullptr) return std::nullopt;
  return dialogs_->AskOpenFileName(std::exchange(pending_.changes, {}), editor::kProgramFileType);
}

std::optional<std::filesystem::path> WindowLogic::AskSaveFileName(const editor::FileType &type,
                                                                  const std::filesystem::path &suggested) {
  if (dialogs_ == nullptr) return std::nullopt;
  return dialogs_->AskSaveFileName(std::exchange(pending_.changes, {}), type, suggested);
}

// A file command's message is the last it shows: it comes after the command's
// changes, and the window is busy until it is dismissed.
void WindowLogic::ShowMessage(std::string_view text) { Ask(Dialog::Kind::Message, std::string(text), Then::Nothing); }

void WindowLogic::ShowCaption(std::string_view caption) {
  Add({Change::Kind::SetCaption, {}, std::string(caption)});
}

std::string WindowLogic::ListingFileText(std::string_view utf8) {
  return fileText_ ? fileText_(utf8) : std::string(utf8);
}

// --- ListingObserver -------------------------------------------------------------

void WindowLogic::LineAppended(int /*index*/, const std::string &listingLine, const std::string &byteEntry) {
  programChanged_ = true;
  Add({Change::Kind::AppendLine, "List1", listingLine});
  Add({Change::Kind::AppendLine, "List2", byteEntry});
}

void WindowLogic::LastLineRemoved(int /*index*/) {
  programChanged_ = true;
  Add({Change::Kind::RemoveLastLine, "List1"});
  Add({Change::Kind::RemoveLastLine, "List2"});
}

void WindowLogic::AllLinesRemoved() {
  programChanged_ = true;
  Add({Change::Kind::ClearLines, "List1"});
  Add({Change::Kind::ClearLines, "List2"});
}

void WindowLogic::SelectionChanged(std::optional<int> line) { Add({Change::Kind::SelectLine, "List1", {}, line}); }

void WindowLogic::ListingTextAppended(std::string_view text) {
  Add({Change::Kind::AppendText, "Text3", std::string(text)});
}

void WindowLogic::ListingTextReplaced(const std::string &text) { Add({Change::Kind::SetText, "Text3", text}); }

void WindowLogic::ViewChanged(editor::View view) {
  // Hidden before the other is shown, so that two views are never visible together.
  const std::string_view shown = ViewControl(view);
  for (const std::string_view control : kViewControls) {
    if (control != shown) Add({Change::Kind::SetVisible, control, {}, std::nullopt, false});
  }
  Add({Change::Kind::SetVisible, shown, {}, std::nullopt, true});
}

}  // namespace opgrid::window
