// SPDX-License-Identifier: MIT
// The main window's layout as plain data: every control with its kind, name,
// rectangle, caption, font and state at start, and the instruction grid laid
// out from the catalogue. No toolkit types appear here, so every renderer of
// the window (Qt on Linux, native controls on Windows) draws the same table.
//
// Positions and sizes are in twips (1/1440 inch) from the top left corner of
// the client area, or of the frame for controls that lie in one. Texts are
// UTF-8.
#ifndef OPGRID_WINDOW_LAYOUT_TABLE_H
#define OPGRID_WINDOW_LAYOUT_TABLE_H

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/instruction_catalogue.h"
#include "editor/program_document.h"
#include "window/twips.h"

namespace opgrid::window {

enum class ControlKind {
  Label,             // static text in its own box
  PushButton,        // a command button
  ListBox,           // list of text lines, single selection
  TextBox,           // single-line editable text
  MultiLineTextBox,  // editable text with a vertical scroll bar
  Frame,             // a frame with a caption that holds option buttons
  OptionButton,      // mutually exclusive with the other options of its frame
  Line,              // a straight line from (left, top) to (left + width, top + height)
};

// What an event asks the window to do: the operation of the program model or
// of the device panel that a control's click or change starts, the file
// commands, and what the user does to the window and its dialogs.
enum class Command {
  None,
  AppendInstruction,      // a grid button: its catalogue entry
  AppendFFPair,
  DeleteLastInstruction,
  NewProgram,
  ShowListingView,
  ShowByteView,
  ShowListingTextView,
  OpenPort,
  ClosePort,
  PulseReset,
  PressS2,
  SelectPage,
  TransferProgram,
  SelectLine,             // the user selected a line of the listing
  EditListingText,        // the user edited the listing text
  TypeText,               // the user typed into a box whose text an operation takes
  OpenProgram,            // Ctrl+O: the program file chosen in the open dialog
  SaveProgram,            // Ctrl+S
  SaveProgramAs,          // Ctrl+Shift+S
  ExportListing,          // Ctrl+E
  OpenProgramFile,        // a file dropped on the window or named on the command line
  CloseWindow,            // the user asks to close the window
  CancelOperation,        // "Abbrechen", Esc or the close box of the progress dialog
  Answer,                 // the message box was dismissed, or the question answered
  PressKey,               // a key of the keyboard's navigation, in a control
  AccessKey,              // Alt with a letter
  WindowShown,            // the window is shown: the first time, the port box gets its text at start
  ChoosePort,             // an entry of the port box's menu: its number goes into the box
  ShowToolTip,            // the tooltip of a control is about to show
  OpenSimulation,         // F5 or "Simulation…": the simulation window beside this one
};

struct ControlSpec {
  ControlKind kind;
  std::string_view name;
  TwipsRect rect;
  std::string_view text = {};     // caption or initial text
  std::optional<FontSpec> font = std::nullopt;  // none: the window's standard font
  bool visibleAtStart = true;
  std::string_view parent = {};   // the frame the control lies in, or empty
  // The caption is laid out on as many lines as the box holds, broken at
  // blanks, as the classic controls do when it is too wide for one line.
  bool wrapsCaption = false;
  bool markedAtStart = false;     // option buttons only
  Command onClick = Command::None;   // a button's click
  Command onChange = Command::None;  // the user changed the selection or the text
};

struct GridButtonSpec {
  const editor::CatalogueEntry *entry;  // the instruction behind the button
  std::string name;                     // "Grid" and two hexadecimal digits: "Grid1A"
  TwipsRect rect;
  bool visible;                         // false only for 0x5A
  // What a screen reader says for the button: its caption without leading
  // and trailing blanks, a comma and the mnemonic ("= 0, Port=0"), so that
  // the seven buttons captioned "0" can be told apart.
  std::string accessibleName;
  // Shown when the pointer rests on the button: the instruction's byte as
  // two hexadecimal digits and its mnemonic ("10: Port=0").
  std::string toolTip;
};

// The caption while no program file is open (the program document adds the
// file's name in front of it).
inline constexpr std::string_view kWindowCaption = editor::kProgramTitle;
// The program's name, the caption of its message boxes.
inline constexpr std::string_view kProgramName = "opgrid";
inline constexpr int kClientWidthTwips = 12135;
inline constexpr int kClientHeightTwips = 8340;

// The fixed controls in creation order, which is also the order in which the
// keyboard moves the focus. Option buttons follow their frame.
std::span<const ControlSpec> FormControls();

// The 182 instruction buttons, one per catalogue entry, in catalogue order
// (column by column, each from row 0 down).
std::span<const GridButtonSpec> GridButtons();

// The grid buttons are created, and take the focus, right after this control.
inline constexpr std::string_view kGridFollows = "Text3";

// The cell of command nibble `commandNibble` (1 to 0xE), data nibble
// `dataNibble` (0 to 0xF).
TwipsRect GridCellRect(int commandNibble, int dataNibble);

// The control named `name`, or nullptr.
const ControlSpec *FindControl(std::string_view name);
// The grid button named `name`, or nullptr.
const GridButtonSpec *FindGridButton(std::string_view name);

// The label whose caption spaces the grid's column digits with runs of blanks.
inline constexpr std::string_view kColumnDigitsLabel = "Label22";

// --- Scaling ---------------------------------------------------------------
// The layout's own resolution: 15 twips make one pixel.
inline constexpr int kLayoutDpi = 96;

// Twips to pixels at `dpi` dots per inch, rounded to the nearest pixel
// (halves away from zero).
constexpr int ScaleTwips(int twips, int dpi) {
  const long long scaled = 2LL * twips * dpi;
  return static_cast<int>(scaled >= 0 ? (scaled + 1440) / 2880 : -((-scaled + 1440) / 2880));
}

// A point size (in hundredths) as a character height in pixels at `dpi`: at
// 96, 8.25 pt is 11 px, 9.75 is 13, 12 is 16, 13.5 is 18.
constexpr int ScaleFont(int hundredthsOfPoint, int dpi) {
  return static_cast<int>((2LL * hundredthsOfPoint * dpi + 7200) / 14400);
}

struct PixelRect {
  int left;
  int top;
  int width;
  int height;
};

// A rectangle in twips as pixels at `dpi`. Both edges are rounded, so
// neighbouring controls stay flush.
PixelRect ScaleRect(const TwipsRect &rect, int dpi);
// The same for a control of `kind`: a line is one pixel thick.
PixelRect ScaleRect(const TwipsRect &rect, ControlKind kind, int dpi);

// --- The column digits ------------------------------------------------------
// The centre of each grid column (command nibbles 1 to 0xE, in order) in
// pixels at `dpi`, measured from the left edge of kColumnDigitsLabel.
std::vector<double> ColumnDigitTargets(int dpi);

// Drawing advances for a caption of words (here single digits) between runs
// of blanks, from the font's own `advances` (pixels per character): each run
// of blanks is widened or narrowed so that the word after it is centred on
// `targets[k]` (pixels from the caption's start; k counts the words), never
// narrower than nothing. Words without a target keep the font's spacing.
// Advances are whole pixels whose sums follow the exact positions. `caption`
// is one byte per character (the caption is ASCII).
std::vector<int> SpreadBlanks(std::string_view caption, const std::vector<int> &advances,
                              const std::vector<double> &targets);

// --- The progress dialog --------------------------------------------------------
// The modal dialog of the long device operations: one line of text, the bar
// below it and "Abbrechen" below that at the right, each a margin apart. Its
// sizes are in twips, scaled as the window's are; the line of text is as high
// as the standard font's line, which only the toolkit knows.
inline constexpr std::string_view kProgressCancelCaption = "Abbrechen";

struct ProgressLayout {
  PixelRect client;  // the dialog's client area, at (0, 0)
  PixelRect text;
  PixelRect bar;
  PixelRect cancel;
};
ProgressLayout LayOutProgress(int dpi, int lineHeight);

// --- Keyboard ------------------------------------------------------------------
// The controls that take the focus, in the order the focus moves through
// them: every control of the table that the user works with (buttons, lists,
// text boxes, option buttons), with the grid's buttons right after
// kGridFollows; hidden ones (List2, Text3, Grid5A) hold their place and are
// passed over while hidden.
std::vector<std::string_view> TabOrder();

// The grid is one stop of the Tab key, as a toolbar is: the Tab key enters it
// at the grid button that had the focus last (kGridEntry until then) and
// leaves it with the next press; inside, the arrow keys move.
inline constexpr std::string_view kGridEntry = "Grid10";

// The stops of the Tab key from the start, in order: TabOrder() with the grid
// as the one stop kGridEntry and the option buttons of a frame as one stop,
// the one marked at start; hidden controls are passed over.
std::vector<std::string_view> TabStops();

enum class GridMove { Left, Right, Up, Down, RowStart, RowEnd };

// The shown grid button that `move` reaches from the grid button `from`:
// left and right along its row, up and down along its column, to the first or
// last shown button of its row; empty cells and the hidden button are passed
// over. At the edge, and for a name that is no grid button, `from` itself.
std::string_view GridNeighbour(std::string_view from, GridMove move);

// Shortcuts and names for the keyboard and for screen readers, beside the
// layout. The captions carry no '&': a mnemonic would be drawn underlined,
// and the captions must look exactly as they do. Alt with the access key does
// what a mnemonic does, without showing: it clicks the button or option, or
// puts the focus into the list or text box (the shown one, where several
// share a key). Screen readers learn the key from the control's description.
struct ControlAccess {
  std::string_view control;
  char accessKey;                        // an upper-case letter, or 0
  std::string_view accessibleName = {};  // where no caption names the control, or the caption is a value
  Command onEnter = Command::None;       // the Enter key in the text box
  // The tooltip and the accessible description are the logic's
  // (Change::SetDescription), asked for again each time the tooltip is about
  // to show (Command::ShowToolTip); the access key is then the keyboard
  // shortcut only.
  bool toolTip = false;
};

std::span<const ControlAccess> AccessTable();

// A label tied to the control it names or describes, for screen readers: the
// label's buddy on Qt. On Windows a static text names the control that
// follows it in the order of the children, so the first label of a control
// stands right before it there (a control has one label only).
struct LabelTie {
  std::string_view label;
  std::string_view control;
};
std::span<const LabelTie> LabelTies();

// The program file commands, in the order of the context menu of List1, List2
// and Text3: the command, the menu entry's text, the shortcut's text shown
// beside it ("Strg+O", "Strg+Umschalt+S") and its key (Ctrl, with Shift where
// `shift` is set, and the upper-case letter `key`).
struct FileCommand {
  Command command;
  std::string_view menuText;
  std::string shortcutText;
  char key;
  bool shift;
};
std::span<const FileCommand> FileCommands();

// The simulation window's entry at the end of the context menu of List1,
// List2 and Text3, and the text of its key, F5, beside it.
inline constexpr std::string_view kSimulationMenuText = "Simulation…";
inline constexpr std::string_view kSimulationShortcutText = "F5";

// The entry of AccessTable() for `control`, or nullptr.
const ControlAccess *FindAccess(std::string_view control);

// "Alt+O" for access key 'O'; empty for none.
std::string AccessKeyText(char accessKey);

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_LAYOUT_TABLE_H
