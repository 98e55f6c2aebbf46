// SPDX-License-Identifier: MIT
#include "window/device_texts.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "devicelink/device_panel.h"
#include "editor/program_listing.h"
#include "window/leading_number.h"

namespace opgrid::window {

std::string LibraryMissingMessage(std::string_view library, std::string_view routine, std::string_view reason) {
  const std::string quotedLibrary = "\"" + std::string(library) + "\"";
  std::string text = routine.empty()
                         ? "Die Bibliothek " + quotedLibrary + " wurde nicht gefunden oder kann nicht geladen werden."
                         : "Die Funktion \"" + std::string(routine) + "\" fehlt in der Bibliothek " + quotedLibrary + ".";
  if (!reason.empty()) text += "\n" + std::string(reason);
  return text;
}

std::string OutputsCaption(int value) { return editor::HexText(value & 15); }

std::optional<int> ReadPageCount(std::string_view typed) {
  const double number = LeadingNumber(typed);
  if (std::isnan(number) || number >= kMostPages + 1) return std::nullopt;
  return number >= 1 ? static_cast<int>(std::floor(number)) : 0;
}

std::string DurationText(double ms) {
  const long long seconds = static_cast<long long>(std::ceil(std::max(ms, 0.0) / 1000.0));
  if (seconds < 3600) {
    const long long s = seconds % 60;
    return std::to_string(seconds / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s) + " min";
  }
  const long long minutes = std::llround(ms / 60000.0);
  return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

ProgressPlan::ProgressPlan(std::string title, std::string item, std::string operation, double leadInMs, int items,
                           double itemsMs)
    : title_(std::move(title)), item_(std::move(item)), operation_(std::move(operation)), leadInMs_(leadInMs),
      items_(items), totalMs_(leadInMs + itemsMs) {}

ProgressPlan ProgressPlan::Transfer(std::span<const std::uint8_t> keyed) {
  double itemsMs = 0;
  for (const std::uint8_t v : keyed) itemsMs += devicelink::ByteKeyingMs(v);
  return ProgressPlan("Übertragung", "Byte", "Übertragung", 0, static_cast<int>(keyed.size()), itemsMs);
}

ProgressPlan ProgressPlan::PageSelection(int pages) {
  // Whole milliseconds throughout, so the product is exact.
  const int counted = std::max(pages, 0);
  return ProgressPlan("Seite auswählen", "Seite", "Seitenwahl", devicelink::kRestartMs, counted,
                      counted * devicelink::kPageMs);
}

Progress ProgressPlan::At(double doneMs, int itemsDone) const {
  Progress progress;
  progress.title = title_;
  const double fraction = totalMs_ > 0 ? std::clamp(doneMs / totalMs_, 0.0, 1.0) : 1.0;
  progress.percent = static_cast<int>(std::floor(fraction * 100.0));
  const std::string left = " – noch " + DurationText(totalMs_ - doneMs);
  if (doneMs < leadInMs_ || Items() == 0) {
    progress.text = "Neustart" + left;
  } else {
    progress.text = item_ + " " + std::to_string(std::min(itemsDone + 1, Items())) + " von " +
                    std::to_string(Items()) + left;
  }
  return progress;
}

std::string ProgressPlan::CancelledText(int itemsDone) const {
  return operation_ + " abgebrochen nach " + item_ + " " + std::to_string(itemsDone) + " von " +
         std::to_string(Items());
}

std::string LongPageSelectionQuestion(int pages) {
  return "Die Seitenwahl dauert etwa " + DurationText(ProgressPlan::PageSelection(pages).TotalMs()) +
         ". Fortfahren?";
}

}  // namespace opgrid::window
