// SPDX-License-Identifier: MIT
// What the window says about the device operations: the captions and messages
// of the device panel, how it reads the page count as typed, and the progress
// of the long operations from their plan. The keys to be pressed are known
// before the first one is, and so is the time each press takes, so the time
// left is the plan's, never a guess from the clock.
#ifndef OPGRID_WINDOW_DEVICE_TEXTS_H
#define OPGRID_WINDOW_DEVICE_TEXTS_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace opgrid::window {

// Label11, the port state, and the messages of the device operations.
inline constexpr std::string_view kPortOpenCaption = "geöffnet";
inline constexpr std::string_view kPortClosedCaption = "geschlossen";
inline constexpr std::string_view kPortUnavailableMessage = "Schnittstelle nicht verfügbar";
inline constexpr std::string_view kInvalidPageCountMessage = "Seitenzahl ungültig";

// The message of an operation that found the library, or one of its
// routines, missing; the system's reason on a line of its own.
std::string LibraryMissingMessage(std::string_view library, std::string_view routine, std::string_view reason);

// Label21: the four outputs (bit 0 to 3) as one hexadecimal digit.
std::string OutputsCaption(int value);

// A program holds at most 32,767 instructions and a page passes over 16, so
// no sensible count goes past this many pages.
inline constexpr int kMostPages = 2048;
// A page selection planned for longer than this is asked about first (87
// pages and more).
inline constexpr double kAskBeyondMs = 3600000;

// The page count as typed into Text4: the whole part of its leading number;
// less than one page steps none. A count that is no number, or more pages than
// any program has, is refused (nothing) once the restart has been made.
std::optional<int> ReadPageCount(std::string_view typed);

// A duration for the user. Under an hour minutes and seconds, the seconds
// rounded up: "0:04 min", "2:31 min", "59:59 min". From an hour on hours and
// minutes, rounded to the nearest minute: "1 h 0 min", "11 h 35 min".
std::string DurationText(double ms);

// What the progress dialog shows.
struct Progress {
  std::string title;  // the dialog's caption: "Übertragung", "Seite auswählen"
  std::string text;   // "Byte 12 von 41 – noch 2:31 min"
  int percent = 0;    // of the planned time done, rounded down

  bool operator==(const Progress &) const = default;
};

// A plan: an optional lead-in (the restart of the page selection) and then
// items (bytes, pages), with their planned duration in milliseconds.
class ProgressPlan {
 public:
  // `title` is the dialog's caption, `item` the word for one item ("Byte",
  // "Seite"), `operation` the operation's name in the message after a cancel
  // ("Übertragung", "Seitenwahl"). `itemsMs` is the duration of all `items`.
  ProgressPlan(std::string title, std::string item, std::string operation, double leadInMs, int items,
               double itemsMs);

  // The transfer keying these values in order, the closing byte included:
  // each byte v takes 600 (v / 16 + v % 16) + 3600 ms; no lead-in.
  static ProgressPlan Transfer(std::span<const std::uint8_t> keyed);
  // The page selection of `pages` pages: the restart of 2200 ms, then 41700 ms
  // per page.
  static ProgressPlan PageSelection(int pages);

  double TotalMs() const { return totalMs_; }
  int Items() const { return items_; }

  // The report when `doneMs` of the plan have passed and `itemsDone` items
  // are complete: "Byte 12 von 41 – noch 2:31 min", or during the lead-in
  // "Neustart – noch 0:03 min".
  Progress At(double doneMs, int itemsDone) const;
  // "Übertragung abgebrochen nach Byte 12 von 41".
  std::string CancelledText(int itemsDone) const;

 private:
  std::string title_, item_, operation_;
  double leadInMs_;
  int items_;
  double totalMs_;
};

// The question before a page selection that would run for more than an hour:
// "Die Seitenwahl dauert etwa 11 h 35 min. Fortfahren?".
std::string LongPageSelectionQuestion(int pages);

}  // namespace opgrid::window

#endif  // OPGRID_WINDOW_DEVICE_TEXTS_H
