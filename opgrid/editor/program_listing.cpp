// SPDX-License-Identifier: MIT
#include "program_listing.h"

#include <cstddef>
#include <utility>

namespace opgrid::editor {
namespace {

// Keeps the program as two lists of equal length, a listing line and a byte entry for each
// instruction, so that an index in either is the instruction's address and the list size is the
// address counter. Methods that change the program update both lists first and then tell the
// observer, which therefore finds the new state already in place. The listing text is kept apart
// from the lists: echoed instructions append to it, and choosing the text view composes it again
// from the lines.
constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The masks drop everything above the low byte, so 0x12A gives "2A".
std::string TwoHexDigits(unsigned value) { return {kHexDigits[(value >> 4) & 0xF], kHexDigits[value & 0xF]}; }

std::string HexText(int n) {
  // Work on the magnitude as unsigned so that even the most negative int is safe.
  unsigned magnitude = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  // Two digits for each byte of an unsigned and one place for the sign; with 4 bytes that is 9
  // characters. No terminator is needed, since the string is made from the range p to end.
  char buffer[sizeof(unsigned) * 2 + 1];
  char *end = buffer + sizeof buffer;
  char *p = end;
  // The digits come out lowest first and are stored backwards from the end. The test stands after
  // the body so that 0 still yields one digit.
  do {
    *--p = kHexDigits[magnitude % 16];
    magnitude /= 16;
  } while (magnitude != 0);
  if (n < 0) *--p = '-';
  return std::string(p, end);
}

std::string DecimalText(int v) {
  std::string text(1, ' ');
  text += std::to_string(v);
  return text;
}

void ProgramListing::AppendInstruction(std::uint8_t value, std::string_view codeText, std::string_view mnemonic,
                                       bool echoToListingText) {
  if (AddressCounter() >= kMaxInstructions) return;
  const int address = AddressCounter();

  std::string line = HexText(address);
  line.reserve(line.size() + codeText.size() + mnemonic.size());
  line.append(codeText).append(mnemonic);
  listingLines_.push_back(std::move(line));
  byteEntries_.push_back(DecimalText(value));
  bytes_.push_back(value);
  if (observer_) observer_->LineAppended(address, listingLines_.back(), byteEntries_.back());

  if (echoToListingText) {
    const std::size_t start = listingText_.size();
    listingText_.append(listingLines_.back()).append(kLineBreak);
    if (observer_) observer_->ListingTextAppended(std::string_view(listingText_).substr(start));
  }

  selectedLine_ = address;
  if (observer_) observer_->SelectionChanged(selectedLine_);
}

void ProgramListing::AppendFFPair() {
  AppendInstruction(kFFValue, kFFCodeText, "", false);
  AppendInstruction(kFFValue, kFFCodeText, "", false);
}

void ProgramListing::DeleteLastInstruction() {
  if (AddressCounter() == 0) return;
  const int last = AddressCounter() - 1;
  listingLines_.pop_back();
  byteEntries_.pop_back();
  bytes_.pop_back();
  if (observer_) observer_->LastLineRemoved(last);
  // No other line is selected in its place.
  if (selectedLine_ == last) {
    selectedLine_.reset();
    if (observer_) observer_->SelectionChanged(selectedLine_);
  }
}

void ProgramListing::NewProgram() {
  if (!listingLines_.empty()) {
    listingLines_.clear();
    byteEntries_.clear();
    bytes_.clear();
    if (observer_) observer_->AllLinesRemoved();
  }
  if (selectedLine_) {
    selectedLine_.reset();
    if (observer_) observer_->SelectionChanged(selectedLine_);
  }
  if (!listingText_.empty()) {
    listingText_.clear();
    if (observer_) observer_->ListingTextReplaced(listingText_);
  }
  if (visibleView_ != View::ListingView) {
    visibleView_ = View::ListingView;
    if (observer_) observer_->ViewChanged(visibleView_);
  }
}

void ProgramListing::ShowView(View view) {
  if (view == View::ListingTextView) {
    // No early return when the text view is already visible: choosing it again still discards
    // typed text.
    RebuildListingText();
    return;
  }
  if (visibleView_ == view) return;
  visibleView_ = view;
  if (observer_) observer_->ViewChanged(visibleView_);
}

std::string ProgramListing::ComposeListingText() const {
  // An empty program therefore gives a single CR LF.
  std::size_t size = kLineBreak.size();  // the final, empty line
  for (const std::string &line : listingLines_) size += line.size() + kLineBreak.size();

  std::string text;
  text.reserve(size);
  for (const std::string &line : listingLines_) text.append(line).append(kLineBreak);
  text.append(kLineBreak);
  return text;
}

void ProgramListing::RebuildListingText() {
  listingText_ = ComposeListingText();
  if (observer_) observer_->ListingTextReplaced(listingText_);

  if (visibleView_ != View::ListingTextView) {
    visibleView_ = View::ListingTextView;
    if (observer_) observer_->ViewChanged(visibleView_);
  }
}

void ProgramListing::SelectLine(std::optional<int> line) {
  // With 3 lines, 0 to 2 are accepted; none passes the test and clears the selection.
  if (line && (*line < 0 || *line >= AddressCounter())) return;
  selectedLine_ = line;
}

void ProgramListing::SetListingText(std::string text) { listingText_ = std::move(text); }

}  // namespace opgrid::editor
