// SPDX-License-Identifier: MIT
// What the window does, free of any toolkit: it turns an action (a click on a
// control of the layout table, a selection, an edit, the request to close the
// window) into the operation of the program model or of the device panel, and
// says what the renderer must change on the screen. A renderer creates the
// native controls from the layout table, turns native events into actions,
// hands them to Perform and applies the changes it returns.
#ifndef OPGRID_WINDOW_WINDOW_LOGIC_H
#define OPGRID_WINDOW_WINDOW_LOGIC_H

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devicelink/device_panel.h"
#include "editor/instruction_catalogue.h"
#include "editor/program_document.h"
#include "editor/program_listing.h"
#include "window/layout_table.h"

namespace opgrid::window {

struct Action {
  Command command = Command::None;
  const editor::CatalogueEntry *entry = nullptr;  // AppendInstruction
  std::optional<int> line = std::nullopt;         // SelectLine
  std::string text = {};                          // EditListingText (UTF-8, CR LF line breaks)
  std::filesystem::path file = {};                // OpenProgramFile
};

// The action of a click on the control `name` of the layout table (a grid
// button or a fixed control), or an action with Command::None.
Action ClickAction(std::string_view name);

// The program file commands as the window offers them, in the order of the
// context menu of List1, List2 and Text3: the command, the menu entry's text,
// the shortcut's text shown beside it ("Strg+O", "Strg+Umschalt+S") and its
// key (Ctrl, with Shift where `shift` is set, and the upper-case letter `key`).
struct FileCommand {
  Command command;
  std::string_view menuText;
  std::string shortcutText;
  char key;
  bool shift;
};
std::span<const FileCommand> FileCommands();

// The titles of the file dialogs: choosing a program to open, and a name to
// save a program (`type` kProgramFileType) or the listing (kListingFileType) as.
inline constexpr std::string_view kOpenDialogTitle = "Programm öffnen";
std::string_view SaveDialogTitle(const editor::FileType &type);

// The action of a file dropped on the window or named on the command line.
Action OpenFileAction(std::filesystem::path file);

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
    SetVisible,      // `control` is shown (`visible`) or hidden
    SetCaption,      // the window's caption becomes `text`
  };
  Kind kind;
  std::string_view control;
  std::string text = {};  // UTF-8; line breaks are CR LF
  std::optional<int> line = std::nullopt;
  bool visible = false;

  bool operator==(const Change &) const = default;
};

// What Perform did, for the renderer to apply, in order.
struct Changes {
  std::vector<Change> changes;
  // The action was not taken: an operation is running.
  bool refused = false;
  // The window may close now (after CloseWindow).
  bool closeWindow = false;
};

// The view rule: the one of List1, List2, Text3 that shows `view`.
std::string_view ViewControl(editor::View view);

// The toolkit's modal dialogs for the program file commands. A renderer
// supplies its own; tests put a scripted one in their place.
class FileDialogs {
 public:
  using SaveAnswer = editor::DocumentHost::SaveAnswer;

  // The question `question` with the answers "Speichern", "Verwerfen" and
  // "Abbrechen"; a box closed without an answer is Cancel.
  virtual SaveAnswer AskSaveChanges(std::string_view question) = 0;
  // The standard dialog for a file to open, with `type`'s filter; nothing
  // when cancelled.
  virtual std::optional<std::filesystem::path> AskOpenFileName(const editor::FileType &type) = 0;
  // The standard dialog for a file to save, with `type`'s filter and
  // extension, starting at `suggested` (which may be empty); nothing when
  // cancelled.
  virtual std::optional<std::filesystem::path> AskSaveFileName(const editor::FileType &type,
                                                               const std::filesystem::path &suggested) = 0;

 protected:
  ~FileDialogs() = default;
};

// What the logic needs from the renderer for the device operations, which
// run on the device thread while the window stays alive.
class Surface {
 public:
  // The text of the text box `control` as typed, in the local 8-bit encoding.
  virtual std::string LocalText(std::string_view control) const = 0;
  // Applies changes at once (the device link's captions).
  virtual void Apply(const Changes &changes) = 0;
  // A modal message box over the window with `text` (UTF-8), an OK button
  // only and the program's name as its caption; returns once it is dismissed.
  virtual void ShowMessage(std::string_view text) = 0;
  // The same with the buttons "Ja" and "Nein"; true for "Ja".
  virtual bool Ask(std::string_view question) = 0;
  // Runs `task` on the window thread soon, in the order of posting, never
  // inside the call. Called from any thread; a task that arrives when the
  // window is gone is dropped.
  virtual void Post(std::function<void()> task) = 0;
  // While `busy`, the window shows the busy cursor and drops the user's
  // clicks and keys meant for its controls (the progress dialog and the
  // message boxes take theirs); it still repaints and answers the desktop.
  virtual void ShowBusy(bool busy) = 0;
  // Shows the modal progress dialog over the window, or updates it. Its
  // "Abbrechen" (and its close box, and Esc) calls WindowLogic::Cancel().
  virtual void ShowProgress(const devicelink::Progress &progress) = 0;
  // Removes the progress dialog; nothing when none is shown.
  virtual void HideProgress() = 0;
  // The port is closed after the window was asked to close: close it now
  // (the renderer's close then performs CloseWindow once more, which lets it
  // go).
  virtual void CloseNow() = 0;
  // `utf8` in the encoding of the window's own texts in a file: the ANSI
  // code page on Windows; UTF-8 unless overridden.
  virtual std::string LocalFileText(std::string_view utf8) const { return std::string(utf8); }

 protected:
  ~Surface() = default;
};

class WindowLogic final : public devicelink::DeviceWindow,
                          private editor::ListingObserver,
                          private editor::DocumentHost {
 public:
  // Follows `listing` until destroyed; `listing` must outlive it.
  explicit WindowLogic(editor::ProgramListing &listing);
  ~WindowLogic();
  WindowLogic(const WindowLogic &) = delete;
  WindowLogic &operator=(const WindowLogic &) = delete;

  // The renderer and the device link; either may be unset (nullptr), and
  // each must stay alive while it is set. Without a device link the device
  // buttons do nothing and the window closes at once.
  void SetSurface(Surface *surface);
  void SetDeviceControl(devicelink::DeviceControl *device) { device_ = device; }
  // The dialogs of the file commands; without them every dialog counts as
  // cancelled (and the question as Abbrechen).
  void SetFileDialogs(FileDialogs *dialogs) { dialogs_ = dialogs; }
  FileDialogs *Dialogs() const { return dialogs_; }

  // Carries out `action` and says what changed. While an operation runs,
  // every action is refused but CloseWindow, which stops the operation as
  // "Abbrechen" does, closes the port and then lets the window go.
  Changes Perform(const Action &action);

  // "Abbrechen" in the progress dialog.
  void Cancel();

  // An operation is running, the port is being closed for the closing
  // window, or a file command shows its dialogs: the window takes no input.
  bool Busy() const { return busy_ || closing_ || documentBusy_; }
  // The progress dialog is shown.
  bool ProgressShown() const { return progressShown_; }

  const editor::ProgramListing &Listing() const { return listing_; }
  const editor::ProgramDocument &Document() const { return document_; }

  // DeviceWindow (the device link's side; Post from any thread, the rest on
  // the window thread)
  std::string PortNumberText() const override;
  std::string PageCountText() const override;
  void SetPortStateCaption(std::string_view caption) override;
  void SetOutputsCaption(std::string_view caption) override;
  void ShowMessage(std::string_view text) override;
  bool Ask(std::string_view question) override;
  void Post(std::function<void()> task) override;
  void OperationStarted() override;
  void ShowProgress(const devicelink::Progress &progress) override;
  void HideProgress() override;
  void OperationEnded() override;
  void DeviceClosed() override;

 private:
  // ListingObserver
  void LineAppended(int index, const std::string &listingLine, const std::string &byteEntry) override;
  void LastLineRemoved(int index) override;
  void AllLinesRemoved() override;
  void SelectionChanged(std::optional<int> line) override;
  void ListingTextAppended(std::string_view text) override;
  void ListingTextReplaced(const std::string &text) override;
  void ViewChanged(editor::View view) override;

  void CloseWindow();
  // DocumentHost (ShowMessage is shared with DeviceView)
  SaveAnswer AskSaveChanges(std::string_view question) override;
  std::optional<std::filesystem::path> AskOpenFileName() override;
  std::optional<std::filesystem::path> AskSaveFileName(const editor::FileType &type,
                                                       const std::filesystem::path &suggested) override;
  void ShowCaption(std::string_view caption) override;
  std::string ListingFileText(std::string_view utf8) override;

  // Runs a command of the program document; the window is busy meanwhile,
  // as its dialogs are modal.
  void RunOnDocument(const std::function<void(editor::ProgramDocument &)> &command);
  void EditedProgram();
  // Hands what changed so far to the screen, before a dialog shows.
  void ApplyPending();
  void Caption(Change change);
  std::string LocalText(std::string_view control) const;

  editor::ProgramListing &listing_;
  // Read by Post on the device thread: changed under the lock only.
  mutable std::mutex surfaceMutex_;
  Surface *surface_ = nullptr;
  devicelink::DeviceControl *device_ = nullptr;
  FileDialogs *dialogs_ = nullptr;
  editor::ProgramDocument document_;
  bool busy_ = false;            // a device operation runs
  bool documentBusy_ = false;    // a file command runs (its dialogs are modal)
  bool closing_ = false;         // WindowClosing() was called
  bool deviceClosed_ = false;    // DeviceClosed() came: the window may go
  bool inPerform_ = false;
  bool progressShown_ = false;
  Changes pending_;
};

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_WINDOW_LOGIC_H
