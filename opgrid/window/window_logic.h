// SPDX-License-Identifier: MIT
// What the window does, free of any toolkit. It holds the window's one state
// and turns an action (a click on a control of the layout table, a key, a
// selection, an edit, an answer in a dialog, the request to close the window)
// or a report of the device link into the operation of the program model or
// of the device link, and says what the renderer must change on the screen.
// A renderer creates the native controls from the layout table, turns native
// events into actions, hands them to Perform, takes the device link's reports
// when woken (TakeDeviceReports) and applies the changes that come back;
// nothing else.
#ifndef OPGRID_WINDOW_WINDOW_LOGIC_H
#define OPGRID_WINDOW_WINDOW_LOGIC_H

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "devicelink/device_panel.h"
#include "editor/instruction_catalogue.h"
#include "editor/program_document.h"
#include "editor/program_listing.h"
#include "ports/port_list.h"
#include "window/device_texts.h"
#include "window/layout_table.h"
#include "window/simulation_link.h"

namespace opgrid::window {

// A key of the keyboard's navigation: the arrow keys, Home and End without
// Ctrl, Shift or Alt, and Enter; and F5, which opens the simulation window.
enum class Key { Left, Right, Up, Down, Home, End, Enter, F5 };

struct Action {
  Command command = Command::None;
  const editor::CatalogueEntry *entry = nullptr;  // AppendInstruction
  std::optional<int> line = std::nullopt;         // SelectLine
  std::string text = {};                          // EditListingText, TypeText (UTF-8, CR LF line breaks);
                                                  // ChoosePort: the number, in decimal
  std::filesystem::path file = {};                // OpenProgramFile
  std::string_view control = {};                  // the control of the event (TypeText, PressKey, ShowToolTip)
  std::string localText = {};                     // TypeText: the text in the local 8-bit encoding
  Key key = Key::Enter;                           // PressKey
  char letter = 0;                                // AccessKey: an upper-case letter
  bool yes = false;                               // Answer: "Ja" (a message box's OK is either)
};

// The actions of the native events, for the renderers. A click on the
// control `name` of the layout table (a grid button or a fixed control).
Action ClickAction(std::string_view name);
// The user selected `line` of the list `list` (none: no line).
Action SelectionAction(std::string_view list, std::optional<int> line);
// The user changed the text of the box `box`: `utf8` (CR LF line breaks) and
// the same in the local 8-bit encoding.
Action TextAction(std::string_view box, std::string utf8, std::string local);
// `key` pressed while `control` has the focus; see Changes::passOn.
Action KeyAction(std::string_view control, Key key);
// Alt with the letter `letter` (upper case).
Action AccessKeyAction(char letter);
// The window's close box (or the system's request to close it).
Action CloseAction();
// "Abbrechen", Esc or the close box of the progress dialog.
Action CancelAction();
// The message box of Changes::dialog was dismissed; `yes` for "Ja".
Action AnswerAction(bool yes);
// The window is shown (each time; what happens at start happens the first).
Action ShownAction();
// The tooltip of `control` is about to show: its text is asked for now.
Action ToolTipAction(std::string_view control);
// A file dropped on the window or named on the command line.
Action OpenFileAction(std::filesystem::path file);
// The files dropped on the window (an empty path for one that is no local
// file): one is opened, more are left alone.
Action DropAction(std::vector<std::filesystem::path> files);

// The titles of the file dialogs: choosing a program to open, and a name to
// save a program (`type` kProgramFileType) or the listing (kListingFileType) as.
inline constexpr std::string_view kOpenDialogTitle = "Programm öffnen";
std::string_view SaveDialogTitle(const editor::FileType &type);

// The program's command line, after the program's own name: nothing, one
// program file to open at start, or "--" and one file (for a name that
// begins with "-"). Anything else (options, several files) is refused with
// kUsage and no window opens.
struct StartArguments {
  bool valid = true;
  std::optional<std::filesystem::path> file;
};
StartArguments ReadStartArguments(std::span<const std::filesystem::path> arguments);
inline constexpr std::string_view kUsage = "Aufruf: opgrid [--] [PROGRAMM.hex]";

// One change of what the window shows. Controls are named as in the table.
struct Change {
  enum class Kind {
    AppendLine,      // `control` (a list) gets `text` as its last line
    RemoveLastLine,  // `control` (a list) loses its last line
    ClearLines,      // `control` (a list) loses all its lines
    SelectLine,      // `control` (a list) selects `line` and scrolls it into view; none: no selection
    AppendText,      // `text` goes to the end of `control`'s text (a text box)
    SetText,         // `control`'s caption or text becomes `text`
    SetVisible,      // `control` is shown (`on`) or hidden
    SetCaption,      // the window's caption becomes `text`
    SetMarked,       // the option button `control` is marked (`on`) or not
    Focus,           // `control` takes the focus as the keyboard gives it (a text box with its text selected)
    SetDescription,  // `control`'s tooltip and its description for screen readers become `text`
    // `on`: the window shows the busy cursor and drops the user's clicks and
    // keys meant for its controls (its dialogs take theirs); it still repaints,
    // answers the desktop and takes the request to close. Off: input is taken
    // again.
    SetBusy,
    // The modal progress dialog over the window shows `progress` (it is made
    // when not shown); its "Abbrechen" can be clicked while `on`.
    ShowProgress,
    HideProgress,    // the progress dialog is removed
  };
  Kind kind;
  std::string_view control = {};
  std::string text = {};  // UTF-8; line breaks are CR LF
  std::optional<int> line = std::nullopt;
  bool on = false;
  Progress progress = {};

  bool operator==(const Change &) const = default;
};

// A modal box over the window with the program's name as its caption: a
// message with OK only, or a question with "Ja" and "Nein" ("Nein" the
// default, so that Enter and Esc leave the board untouched).
struct Dialog {
  enum class Kind { Message, Question };
  Kind kind;
  std::string text;  // UTF-8

  bool operator==(const Dialog &) const = default;
};

// What Perform or TakeDeviceReports did, for the renderer to apply, in order.
struct Changes {
  std::vector<Change> changes = {};
  // After the changes: the box to show. The renderer shows it, and once it is
  // dismissed performs AnswerAction with the answer; until then the window
  // is busy and nothing more happens.
  std::optional<Dialog> dialog = std::nullopt;
  // The action was not taken: the window is busy.
  bool refused = false;
  // The key of a KeyAction or AccessKeyAction is not the window's: the
  // control with the focus takes it as it would without the window.
  bool passOn = false;
  // The window closes now.
  bool closeWindow = false;
};

// The view rule: the one of List1, List2, Text3 that shows `view`.
std::string_view ViewControl(editor::View view);

// An entry of a context menu: its text (the command, a tab, the shortcut's
// text) and the action it starts; or the menu's heading, shown but not chosen.
struct MenuEntry {
  std::string text;
  Action action;
  bool heading = false;
};

// The toolkit's modal dialogs of the file commands. A renderer supplies its
// own; tests put a scripted one in their place. Each dialog stands over
// `shown`, what the file command changed before it: the renderer applies it
// first.
class FileDialogs {
 public:
  using SaveAnswer = editor::DocumentHost::SaveAnswer;
  using Shown = std::vector<Change>;

  // The question `question` with the answers "Speichern", "Verwerfen" and
  // "Abbrechen"; a box closed without an answer is Cancel.
  virtual SaveAnswer AskSaveChanges(const Shown &shown, std::string_view question) = 0;
  // The standard dialog for a file to open, with `type`'s filter; nothing
  // when cancelled.
  virtual std::optional<std::filesystem::path> AskOpenFileName(const Shown &shown, const editor::FileType &type) = 0;
  // The standard dialog for a file to save, with `type`'s filter and
  // extension, starting at `suggested` (which may be empty); nothing when
  // cancelled.
  virtual std::optional<std::filesystem::path> AskSaveFileName(const Shown &shown, const editor::FileType &type,
                                                               const std::filesystem::path &suggested) = 0;

 protected:
  ~FileDialogs() = default;
};

// `utf8` in the encoding of the window's own texts in a file (the exported
// listing): the ANSI code page on Windows.
using FileTextEncoding = std::function<std::string(std::string_view utf8)>;

class WindowLogic final : private editor::ListingObserver, private editor::DocumentHost {
 public:
  // Follows `listing` until destroyed; `listing` must outlive it. Without
  // `fileText` the exported listing stays UTF-8.
  explicit WindowLogic(editor::ProgramListing &listing, FileTextEncoding fileText = {});
  ~WindowLogic();
  WindowLogic(const WindowLogic &) = delete;
  WindowLogic &operator=(const WindowLogic &) = delete;

  // The device link; unset (nullptr) or alive while set. Without one the
  // device buttons do nothing and the window closes at once.
  void SetDeviceLink(devicelink::DeviceJobs *device) { device_ = device; }
  // Where the ports are read, each time the port box shows what they are:
  // its menu, Up and Down, its tooltip and description (when the text
  // changes and when the tooltip shows) and the text at start. The
  // program's is ports::ListPorts; tests give a list of their own.
  using PortSource = std::function<std::vector<ports::Port>()>;
  void SetPortSource(PortSource ports) { ports_ = std::move(ports); }
  // The simulation window beside this one; unset (nullptr) or alive while
  // set. Without one, F5 and "Simulation…" do nothing.
  void SetSimulation(SimulationLink *simulation) { simulation_ = simulation; }
  // The dialogs of the file commands; without them every dialog counts as
  // cancelled (and the question as Abbrechen).
  void SetFileDialogs(FileDialogs *dialogs) { dialogs_ = dialogs; }
  FileDialogs *Dialogs() const { return dialogs_; }

  // Carries out `action` and says what changed. While the window is busy
  // (see Busy()) an action is refused, but for "Abbrechen", the answer to the
  // box shown, the text typed into a box and the request to close: that stops
  // a running operation as "Abbrechen" does (without its message), closes
  // the port and then lets the window go; asked while a box is shown, it
  // follows the box's answer.
  Changes Perform(const Action &action);
  // Takes the device link's reports, after its wake-up, and says what they
  // changed.
  Changes TakeDeviceReports();

  // Whether `control` has a context menu of the window's (instead of the
  // control's own, where it has one).
  static bool HasContextMenu(std::string_view control);
  // The context menu of `control`: the file commands and "Simulation…" in
  // List1, List2 and Text3; in the port box, under its heading, the ports
  // that are there (read now), each of which puts its number into the box;
  // nothing elsewhere and nothing while the window is busy (then no menu
  // shows).
  std::vector<MenuEntry> ContextMenu(std::string_view control) const;
  // Whether the window takes a drop of `files` (see DropAction).
  bool TakesDrop(const std::vector<std::filesystem::path> &files) const;

  // A device operation runs, the port is being closed, a file command shows
  // its dialogs or a box awaits its answer: the window takes no input.
  bool Busy() const;

  const editor::ProgramListing &Listing() const { return listing_; }
  const editor::ProgramDocument &Document() const { return document_; }

 private:
  // What a box's answer starts.
  enum class Then { Nothing, CalibrateClock, ReadOutputs, SelectPage };

  // The window's state, beside what the model and the controls hold.
  struct Idle {};
  struct Operation {
    Command command;                   // the device button's
    std::optional<ProgressPlan> plan = std::nullopt;  // page selection and transfer
    std::optional<int> pages = std::nullopt;          // page selection: the count, nothing for one refused
    std::optional<Progress> shown = std::nullopt;     // the progress dialog, while it is shown
    bool cancelTaken = false;          // "Abbrechen" was taken: its button is disabled
    int jobs = 0;                      // handed to the device thread and not yet ended
    bool closing = false;              // the window asked to close meanwhile
  };
  struct ClosingPort {};  // the closing window's port is being closed
  struct Closed {};       // the window may go
  using Phase = std::variant<Idle, Operation, ClosingPort, Closed>;

  // ListingObserver
  void LineAppended(int index, const std::string &listingLine, const std::string &byteEntry) override;
  void LastLineRemoved(int index) override;
  void AllLinesRemoved() override;
  void SelectionChanged(std::optional<int> line) override;
  void ListingTextAppended(std::string_view text) override;
  void ListingTextReplaced(const std::string &text) override;
  void ViewChanged(editor::View view) override;

  // DocumentHost
  SaveAnswer AskSaveChanges(std::string_view question) override;
  std::optional<std::filesystem::path> AskOpenFileName() override;
  std::optional<std::filesystem::path> AskSaveFileName(const editor::FileType &type,
                                                       const std::filesystem::path &suggested) override;
  void ShowMessage(std::string_view text) override;
  void ShowCaption(std::string_view caption) override;
  std::string ListingFileText(std::string_view utf8) override;

  // Actions.
  void Handle(const Action &action);
  void HandleWhileIdle(const Action &action);
  void ShowView(Command command);
  bool TakeKey(std::string_view control, Key key);
  // The port box shows `text`, and says what it stands for in `ports`.
  void ShowPortText(std::string text, const std::vector<ports::Port> &ports);
  void DescribePortBox(const std::vector<ports::Port> &ports);
  bool TakeAccessKey(char letter);
  bool Shown(std::string_view control) const;
  void CloseWindow();
  void CancelOperation();
  void Answered(bool yes);
  // Runs a command of the program document; its dialogs are modal.
  void RunOnDocument(const std::function<void(editor::ProgramDocument &)> &command);

  // Device operations.
  void StartOperation(Command command);
  void StartPageSelection(Operation &operation);
  void Hand(Operation &operation, void (devicelink::DeviceJobs::*job)());
  void DrainReports();
  void OnReport(Operation &operation, const devicelink::Report &report);
  void HideProgress(Operation &operation);
  void ShowProgress(const Operation &operation);
  void MaybeEndOperation();
  void StartClosingPort();
  // A box over the window; `then` follows its answer.
  void Ask(Dialog::Kind kind, std::string text, Then then);
  void Add(Change change) { pending_.changes.push_back(std::move(change)); }
  // Tells the simulation window what the action or report did: the program
  // it changed, or the close.
  void TellSimulation();
  // The text typed into `control`, one of the boxes an operation reads.
  std::string *TypedText(std::string_view control);

  editor::ProgramListing &listing_;
  FileTextEncoding fileText_;
  devicelink::DeviceJobs *device_ = nullptr;
  SimulationLink *simulation_ = nullptr;
  FileDialogs *dialogs_ = nullptr;
  PortSource ports_;
  editor::ProgramDocument document_;

  Phase phase_;
  // A box is shown: its answer is awaited, and `then` follows it; `close`
  // when the window was asked to close meanwhile, which follows the answer.
  struct Awaiting {
    Then then;
    bool close = false;
  };
  std::optional<Awaiting> awaiting_;
  // The view state the model does not hold: the marked option of the views,
  // and the texts typed into the boxes that the operations read.
  std::string_view markedView_;
  std::vector<std::pair<std::string_view, std::string>> typed_;
  bool shown_ = false;  // the window has been shown

  // Set while a file command shows its dialogs, in any phase: the window
  // takes no input then. Reports that arrive meanwhile show their progress;
  // the first other one waits here, with those after it in the link's queue,
  // until the dialog is done.
  bool insideDialogs_ = false;
  std::optional<devicelink::Report> heldBack_;
  // The program changed since the simulation window was last told.
  bool programChanged_ = false;
  // The changes of the Perform or TakeDeviceReports that runs (one inside
  // another while a dialog is up).
  Changes pending_;
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_WINDOW_LOGIC_H
