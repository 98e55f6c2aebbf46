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

#include "editor/instruction_catalogue.h"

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

struct TwipsRect {
  int left;
  int top;
  int width;
  int height;
};

struct FontSpec {
  std::string_view family;
  int hundredthsOfPoint;  // 825 for 8.25 pt
  bool bold;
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
};

struct GridButtonSpec {
  const editor::CatalogueEntry *entry;  // the instruction behind the button
  std::string name;                     // "Grid" and two hexadecimal digits: "Grid1A"
  TwipsRect rect;
  bool visible;                         // false only for 0x5A
};

inline constexpr std::string_view kWindowCaption = "YKV-PROGRAMMIERHILFE 2";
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

// Twips to logical pixels: 15 twips make one pixel (96 dots per inch),
// whatever the platform reports; rounded to the nearest pixel.
constexpr int TwipsToPixels(int twips) { return twips >= 0 ? (2 * twips + 15) / 30 : -((-2 * twips + 15) / 30); }

struct PixelRect {
  int left;
  int top;
  int width;
  int height;
};

// Both edges are rounded, so neighbouring controls stay flush. A line gets a
// thickness of one pixel.
PixelRect ToPixels(const TwipsRect &rect, ControlKind kind = ControlKind::Label);

// A point size as a pixel size at 96 dots per inch: 8.25 pt is 11 px, 9.75 is
// 13, 12 is 16, 13.5 is 18.
constexpr int FontPixelSize(int hundredthsOfPoint) { return (hundredthsOfPoint * 96 + 3600) / 7200; }

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_LAYOUT_TABLE_H
