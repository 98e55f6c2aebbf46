// SPDX-License-Identifier: MIT
// The program under construction: its listing lines, its byte entries, the
// address counter, the selected line, the listing text and the visible view.
// A plain model without any toolkit; the window mirrors it through
// ListingObserver, one change at a time.
#ifndef OPGRID_EDITOR_PROGRAM_LISTING_H
#define OPGRID_EDITOR_PROGRAM_LISTING_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace opgrid::editor {

enum class View { ListingView, ByteView, ListingTextView };

// List indices and counts are 16-bit signed in the window's lists.
inline constexpr int kMaxInstructions = 32767;

// The instruction 255, which no grid button makes: the code text that
// AppendFFPair gives each of its two lines, with an empty mnemonic.
inline constexpr std::uint8_t kFFValue = 255;
inline constexpr std::string_view kFFCodeText = ": FF ";

// n in upper-case hexadecimal without leading zeros: "0", "F", "10", "100".
std::string HexText(int n);
// The low byte of `value` as two upper-case hexadecimal digits: "0A", "FF".
std::string TwoHexDigits(unsigned value);
// One space followed by the decimal digits of v: " 16".
std::string DecimalText(int v);

// Told of every change of the model, right after it happened, so that a view
// can follow with a constant amount of work per change. Only real changes are
// reported, one call each, in the order they happen:
//   AppendInstruction: LineAppended, [ListingTextAppended when echoed], SelectionChanged.
//   DeleteLastInstruction: LastLineRemoved, [SelectionChanged(none) when the removed
//     line was the selected one; any other selection stays]. Nothing on an empty program.
//   NewProgram: [AllLinesRemoved], [SelectionChanged(none)], [ListingTextReplaced("")],
//     [ViewChanged(ListingView)], each only if there was something to change.
//   ShowView / RebuildListingText: [ListingTextReplaced] for the text view (always,
//     it is rebuilt each time), then [ViewChanged] if the visible view changed.
//   SelectLine, SetListingText: nothing; they hand back what the view already shows.
// A notification must not call back into the model.
class ListingObserver {
 public:
  // A line and its byte entry were appended at `index` (the old address counter).
  virtual void LineAppended(int index, const std::string &listingLine, const std::string &byteEntry) = 0;
  // The last line and byte entry, at `index`, were removed.
  virtual void LastLineRemoved(int index) = 0;
  // All lines and byte entries were removed.
  virtual void AllLinesRemoved() = 0;
  // The selected line of the listing changed (none: no line is selected).
  virtual void SelectionChanged(std::optional<int> line) = 0;
  // `text` was appended to the end of the listing text (the echoed line and CR LF);
  // the view is valid for the duration of the call only.
  virtual void ListingTextAppended(std::string_view text) = 0;
  // The listing text was replaced as a whole.
  virtual void ListingTextReplaced(const std::string &text) = 0;
  // Another view became the visible one.
  virtual void ViewChanged(View view) = 0;

 protected:
  ~ListingObserver() = default;
};

class ProgramListing {
 public:
  // Appends one instruction at the address counter and selects its line.
  // An append past kMaxInstructions changes nothing.
  void AppendInstruction(std::uint8_t value, std::string_view codeText, std::string_view mnemonic,
                         bool echoToListingText);
  // Two instructions 255 with the code text ": FF " and no mnemonic.
  void AppendFFPair();
  // Removes the last instruction; nothing on an empty program.
  void DeleteLastInstruction();
  // Empties the program and the listing text and shows the listing view.
  void NewProgram();
  // Makes `view` the visible one; the listing-text view rebuilds the text.
  void ShowView(View view);
  // Replaces the listing text by every listing line followed by CR LF, plus
  // one more CR LF, discarding what the user typed, and shows the text view.
  void RebuildListingText();
  // The text RebuildListingText would make, without changing anything.
  std::string ComposeListingText() const;

  int AddressCounter() const { return static_cast<int>(byteEntries_.size()); }
  const std::string &ListingLine(int index) const { return listingLines_.at(static_cast<std::size_t>(index)); }
  // The byte entry at address `index`, 0 <= index < AddressCounter().
  const std::string &ByteEntry(int index) const { return byteEntries_.at(static_cast<std::size_t>(index)); }
  const std::vector<std::string> &ListingLines() const { return listingLines_; }
  const std::vector<std::string> &ByteEntries() const { return byteEntries_; }
  // The program's bytes, one per address.
  std::span<const std::uint8_t> Bytes() const { return bytes_; }
  std::optional<int> SelectedLine() const { return selectedLine_; }
  const std::string &ListingText() const { return listingText_; }
  View VisibleView() const { return visibleView_; }

  // The user selected a line of the listing (or none). An index outside the
  // listing is ignored. Not notified.
  void SelectLine(std::optional<int> line);
  // The user edited the listing text; `text` becomes the model's listing text
  // (later echoes append to it, RebuildListingText discards it). Not notified.
  void SetListingText(std::string text);

  // At most one observer; nullptr removes it.
  void SetObserver(ListingObserver *observer) { observer_ = observer; }

 private:
  std::vector<std::string> listingLines_;
  std::vector<std::string> byteEntries_;
  std::vector<std::uint8_t> bytes_;
  std::optional<int> selectedLine_;
  std::string listingText_;
  View visibleView_ = View::ListingView;
  ListingObserver *observer_ = nullptr;
};

}  // namespace opgrid::editor

#endif  // OPGRID_EDITOR_PROGRAM_LISTING_H
