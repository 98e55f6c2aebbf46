// SPDX-License-Identifier: MIT
// The progress of the long device operations, from their plan: the keys to be
// pressed are known before the first one is, and so is the time each press
// takes, so the time left is the plan's, never a guess from the clock.
#ifndef OPGRID_DEVICELINK_PROGRESS_H
#define OPGRID_DEVICELINK_PROGRESS_H

#include <string>
#include <vector>

#include "devicelink/device_panel.h"

namespace opgrid::devicelink {

// A duration for the user. Under an hour minutes and seconds, the seconds
// rounded up: "0:04 min", "2:31 min", "59:59 min". From an hour on hours and
// minutes, rounded to the nearest minute: "1 h 0 min", "11 h 35 min".
std::string DurationText(double ms);

// A plan: an optional lead-in (the restart of the page selection) and then
// items (bytes, pages), with their planned duration in milliseconds.
class ProgressPlan {
 public:
  // `title` is the dialog's caption, `item` the word for one item ("Byte",
  // "Seite"), `operation` the operation's name in the message after a cancel
  // ("Übertragung", "Seitenwahl"). `itemsMs` is the duration of all `items`.
  ProgressPlan(std::string title, std::string item, std::string operation, double leadInMs, int items,
               double itemsMs);

  // The transfer of bytes with these values: each byte v takes
  // 600 (v / 16 + v % 16) + 3600 ms; no lead-in.
  static ProgressPlan Transfer(const std::vector<int> &values);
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

}  // namespace opgrid::devicelink

#endif  // OPGRID_DEVICELINK_PROGRESS_H
