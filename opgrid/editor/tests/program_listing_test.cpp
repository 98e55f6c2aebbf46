// SPDX-License-Identifier: MIT
#include "editor/program_listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/instruction_catalogue.h"

namespace opgrid::editor {
namespace {

using Events = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const ProgramListing &listing) { return {listing.Bytes().begin(), listing.Bytes().end()}; }

// Writes every notification down as one readable text.
class RecordingObserver final : public ListingObserver {
 public:
  // Notifications in the order they arrived, so a comparison with an expected list checks their
  // order as well as their texts.
  Events events;

  // The brackets make leading and trailing blanks visible in a failed comparison: decimal 17 is
  // recorded as [ 17].
  void LineAppended(int index, const std::string &listingLine, const std::string &byteEntry) override {
    events.push_back("LineAppended " + std::to_string(index) + " [" + listingLine + "] [" + byteEntry + "]");
  }
  void LastLineRemoved(int index) override { events.push_back("LastLineRemoved " + std::to_string(index)); }
  void AllLinesRemoved() override { events.push_back("AllLinesRemoved"); }
  void SelectionChanged(std::optional<int> line) override {
    events.push_back("SelectionChanged " + (line ? std::to_string(*line) : std::string("none")));
  }
  // The view is copied into a string because the record is read after the call has returned.
  void ListingTextAppended(std::string_view text) override {
    events.push_back("ListingTextAppended [" + std::string(text) + "]");
  }
  void ListingTextReplaced(const std::string &text) override { events.push_back("ListingTextReplaced [" + text + "]"); }
  void ViewChanged(View view) override {
    events.push_back(std::string("ViewChanged ") + (view == View::ListingView ? "ListingView"
                                                    : view == View::ByteView  ? "ByteView"
                                                                              : "ListingTextView"));
  }

  // Hands over what was recorded and leaves the list empty, so the next call reports just what
  // came after. Tests also call it and drop the result to discard the notifications of their
  // setup.
  Events Take() { return std::exchange(events, {}); }
};

// What an instruction button does: append the catalogue entry of its cell.
void Click(ProgramListing &listing, int value) {
  // The upper four bits and the lower four bits of the value are the two catalogue coordinates:
  // 0xDC looks up 13 and 12.
  const CatalogueEntry *entry = FindCatalogueEntry(value >> 4, value & 0xF);
  // A failed ASSERT returns from this helper, which keeps the null entry from being dereferenced
  // below, but the calling test runs on.
  ASSERT_NE(entry, nullptr) << value;
  listing.AppendInstruction(entry->value, entry->codeText, entry->mnemonic, entry->echoToListingText);
}

// Appends the same instruction repeatedly, mostly as filler: on an empty program, n clicks occupy
// addresses 0 to n - 1, so the next instruction lands at address n.
void ClickTimes(ProgramListing &listing, int value, int times) {
  for (int i = 0; i < times; ++i) Click(listing, value);
}

class ProgramListingTest : public ::testing::Test {
 protected:
  // Attaching the observer reports nothing by itself, so the first recorded event belongs to the
  // first action of the test.
  void SetUp() override { listing.SetObserver(&observer); }

  // Both sequences agree with the counter and every line starts with its address.
  void ExpectConsistent() const {
    ASSERT_EQ(listing.ListingLines().size(), listing.Bytes().size());
    ASSERT_EQ(static_cast<int>(listing.ListingLines().size()), listing.AddressCounter());
    if (listing.SelectedLine()) {
      EXPECT_LT(*listing.SelectedLine(), listing.AddressCounter());
    }
  }

  ProgramListing listing;
  RecordingObserver observer;
};

TEST(TextForms, HexAndDecimalTexts) {
  struct Row {
    int n;
    const char *hex;
    const char *decimal;
  };
  // The values sit on both sides of each change in hex width (15 and 16, 255 and 256) and end at
  // the largest program size, 32767. Hex digits are upper case without padding; decimal texts
  // carry one leading blank.
  const Row rows[] = {
      {0, "0", " 0"},       {15, "F", " 15"},       {16, "10", " 16"},         {255, "FF", " 255"},
      {256, "100", " 256"}, {0xABC, "ABC", " 2748"}, {32767, "7FFF", " 32767"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(HexText(row.n), row.hex) << row.n;
    EXPECT_EQ(DecimalText(row.n), row.decimal) << row.n;
  }
}

TEST_F(ProgramListingTest, StartsEmptyInTheListingView) {
  EXPECT_EQ(listing.AddressCounter(), 0);
  EXPECT_TRUE(listing.ListingLines().empty());
  EXPECT_TRUE(listing.Bytes().empty());
  EXPECT_EQ(listing.SelectedLine(), std::nullopt);
  EXPECT_EQ(listing.ListingText(), "");
  EXPECT_EQ(listing.VisibleView(), View::ListingView);
}

TEST_F(ProgramListingTest, FirstAppendAddsLineByteEntryAndSelection) {
  Click(listing, 0x11);  // "= 1"
  EXPECT_EQ(listing.ListingLines(), std::vector<std::string>{"0: 11  Port=1"});
  EXPECT_EQ(BytesOf(listing), Bytes{17});
  EXPECT_EQ(listing.AddressCounter(), 1);
  EXPECT_EQ(listing.SelectedLine(), 0);
  EXPECT_EQ(listing.ListingText(), "");
  EXPECT_EQ(listing.VisibleView(), View::ListingView);
  EXPECT_EQ(observer.Take(), (Events{"LineAppended 0 [0: 11  Port=1] [ 17]", "SelectionChanged 0"}));
}

TEST_F(ProgramListingTest, AddressTextsGrowWithoutFixedWidth) {
  ClickTimes(listing, 0x40, 257);  // "0" in the column "A =": ": 40  " "A=0"
  ExpectConsistent();
  struct Row {
    int index;
    const char *line;
  };
  const Row rows[] = {{0, "0: 40  A=0"}, {15, "F: 40  A=0"}, {16, "10: 40  A=0"}, {255, "FF: 40  A=0"},
                      {256, "100: 40  A=0"}};
  for (const Row &row : rows) EXPECT_EQ(listing.ListingLine(row.index), row.line) << row.index;
  EXPECT_EQ(listing.Bytes()[256], 0x40);
  EXPECT_EQ(observer.events.end()[-2], "LineAppended 256 [100: 40  A=0] [ 64]");
  EXPECT_EQ(listing.SelectedLine(), 256);
}

TEST_F(ProgramListingTest, LinesJoinAddressCodeTextAndMnemonicVerbatim) {
  struct Row {
    const char *name;
    int address;
    int value;
    const char *line;
    const char *byteEntry;
  };
  const Row rows[] = {
      {"wait 5 ms", 0x1A, 0x22, "1A: 22 Wait 5 ms", " 34"},
      {"call 0C", 3, 0xDC, "3: DC  Call 0C", " 220"},
      {"call 0A with its own code text", 0, 0xDA, "0: DA  : Call 0A", " 218"},
      {"xor B: three blanks in a row", 0xC, 0x79, "C: 79   Xor B", " 121"},
      {"D mal ends in a blank", 0, 0xB3, "0: B3   D mal 03 ", " 179"},
      {"psge 7", 0, 0x87, "0: 87   Psge 7", " 135"},
      {"ret 0", 0x100, 0xE0, "100: E0   Ret 0", " 224"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ProgramListing program;
    ClickTimes(program, 0x20, row.address);
    RecordingObserver appended;
    program.SetObserver(&appended);
    Click(program, row.value);
    EXPECT_EQ(program.ListingLine(row.address), row.line);
    EXPECT_EQ(appended.events.front(), "LineAppended " + std::to_string(row.address) + " [" + row.line + "] [" +
                                           row.byteEntry + "]");
    EXPECT_EQ(program.Bytes()[static_cast<std::size_t>(row.address)], row.value);
    EXPECT_EQ(program.AddressCounter(), row.address + 1);
  }
}

TEST_F(ProgramListingTest, EmptyMnemonicAddsNothingAfterTheCodeText) {
  // Calls the listing directly to pass an empty mnemonic. The two blanks that end the code text
  // must survive.
  listing.AppendInstruction(0x12, ": 12  ", "", false);
  EXPECT_EQ(listing.ListingLine(0), "0: 12  ");
}

TEST_F(ProgramListingTest, FFPairOnEmptyProgram) {
  listing.AppendFFPair();
  EXPECT_EQ(listing.ListingLines(), (std::vector<std::string>{"0: FF ", "1: FF "}));
  EXPECT_EQ(BytesOf(listing), (Bytes{255, 255}));
  EXPECT_EQ(listing.AddressCounter(), 2);
  EXPECT_EQ(listing.SelectedLine(), 1);
  EXPECT_EQ(observer.Take(), (Events{"LineAppended 0 [0: FF ] [ 255]", "SelectionChanged 0",
                                     "LineAppended 1 [1: FF ] [ 255]", "SelectionChanged 1"}));
}

TEST_F(ProgramListingTest, FFPairContinuesAtTheCounterAndDeleteTakesOnlyTheSecond) {
  ClickTimes(listing, 0x11, 5);
  listing.AppendFFPair();
  EXPECT_EQ(listing.ListingLine(5), "5: FF ");
  EXPECT_EQ(listing.ListingLine(6), "6: FF ");
  EXPECT_EQ(listing.AddressCounter(), 7);

  listing.DeleteLastInstruction();
  EXPECT_EQ(listing.AddressCounter(), 6);
  EXPECT_EQ(listing.ListingLine(5), "5: FF ");
  EXPECT_EQ(BytesOf(listing), (Bytes{17, 17, 17, 17, 17, 255}));
  ExpectConsistent();
}

TEST_F(ProgramListingTest, DeleteKeepsAnEarlierSelection) {
  ClickTimes(listing, 0x11, 3);
  listing.SelectLine(0);
  observer.Take();
  listing.DeleteLastInstruction();
  EXPECT_EQ(listing.ListingLines(), (std::vector<std::string>{"0: 11  Port=1", "1: 11  Port=1"}));
  EXPECT_EQ(BytesOf(listing), (Bytes{17, 17}));
  EXPECT_EQ(listing.SelectedLine(), 0);
  EXPECT_EQ(observer.Take(), Events{"LastLineRemoved 2"});

  // A selection on the line before the last also survives the next delete.
  listing.SelectLine(1);
  Click(listing, 0x12);
  listing.SelectLine(1);
  observer.Take();
  listing.DeleteLastInstruction();
  EXPECT_EQ(listing.SelectedLine(), 1);
  EXPECT_EQ(observer.Take(), Events{"LastLineRemoved 2"});
}

TEST_F(ProgramListingTest, DeletingTheSelectedLastLineLeavesNoSelection) {
  ClickTimes(listing, 0x11, 2);
  observer.Take();
  listing.DeleteLastInstruction();
  EXPECT_EQ(listing.SelectedLine(), std::nullopt);
  // The removal is reported first, then the loss of the selection. The selection does not fall
  // back to the line before.
  EXPECT_EQ(observer.Take(), (Events{"LastLineRemoved 1", "SelectionChanged none"}));

  // Line 0 is now the last but nothing selected it afresh.
  listing.DeleteLastInstruction();
  EXPECT_EQ(listing.SelectedLine(), std::nullopt);
  // The selection was already empty, so this delete has no selection change to report.
  EXPECT_EQ(observer.Take(), Events{"LastLineRemoved 0"});
}

TEST_F(ProgramListingTest, DeleteDownToNothingThenOnEmptyChangesNothing) {
  listing.AppendFFPair();
  Click(listing, 0x10);
  listing.DeleteLastInstruction();
  listing.DeleteLastInstruction();
  listing.DeleteLastInstruction();
  EXPECT_EQ(listing.AddressCounter(), 0);
  EXPECT_TRUE(listing.ListingLines().empty());
  EXPECT_TRUE(listing.Bytes().empty());
  const std::string text = listing.ListingText();
  observer.Take();

  listing.DeleteLastInstruction();
  EXPECT_EQ(listing.AddressCounter(), 0);
  EXPECT_EQ(listing.ListingText(), text);
  EXPECT_EQ(listing.VisibleView(), View::ListingView);
  EXPECT_TRUE(observer.Take().empty());

  // The next instruction is at address 0 again.
  Click(listing, 0x11);
  EXPECT_EQ(listing.ListingLine(0), "0: 11  Port=1");
}

TEST_F(ProgramListingTest, SelectLineTakesTheUsersChoiceWithinTheListing) {
  ClickTimes(listing, 0x11, 3);
  observer.Take();
  listing.SelectLine(1);
  EXPECT_EQ(listing.SelectedLine(), 1);
  listing.SelectLine(std::nullopt);
  EXPECT_EQ(listing.SelectedLine(), std::nullopt);
  listing.SelectLine(2);
  for (int outside : {-1, 3, 40000}) {
    listing.SelectLine(outside);
    EXPECT_EQ(listing.SelectedLine(), 2) << outside;
  }
  // The view already shows what the user clicked.
  EXPECT_TRUE(observer.Take().empty());
}

TEST_F(ProgramListingTest, HoldsAtMost32767Instructions) {
  listing.SetObserver(nullptr);
  ClickTimes(listing, 0x11, kMaxInstructions - 1);
  listing.SetObserver(&observer);

  // On 32766 instructions the pair adds one 255 and refuses the second.
  listing.AppendFFPair();
  EXPECT_EQ(listing.AddressCounter(), 32767);
  EXPECT_EQ(listing.ListingLine(32766), "7FFE: FF ");
  EXPECT_EQ(listing.SelectedLine(), 32766);
  EXPECT_EQ(observer.Take(), (Events{"LineAppended 32766 [7FFE: FF ] [ 255]", "SelectionChanged 32766"}));

  // A full program takes nothing more, not even into the listing text.
  listing.SelectLine(3);
  Click(listing, 0x10);
  Click(listing, 0x11);
  listing.AppendFFPair();
  EXPECT_EQ(listing.AddressCounter(), 32767);
  EXPECT_EQ(listing.Bytes().size(), 32767u);
  EXPECT_EQ(listing.SelectedLine(), 3);
  EXPECT_EQ(listing.ListingText(), "");
  EXPECT_TRUE(observer.Take().empty());
  ExpectConsistent();

  // Deleting makes room again.
  listing.DeleteLastInstruction();
  Click(listing, 0x12);
  EXPECT_EQ(listing.ListingLine(32766), "7FFE: 12  Port=2");
}

TEST_F(ProgramListingTest, NewProgramReturnsToTheStartAndReportsEachChange) {
  Click(listing, 0x10);
  Click(listing, 0x11);
  listing.ShowView(View::ByteView);
  observer.Take();

  listing.NewProgram();
  EXPECT_EQ(listing.AddressCounter(), 0);
  EXPECT_TRUE(listing.ListingLines().empty());
  EXPECT_TRUE(listing.Bytes().empty());
  EXPECT_EQ(listing.SelectedLine(), std::nullopt);
  EXPECT_EQ(listing.ListingText(), "");
  EXPECT_EQ(listing.VisibleView(), View::ListingView);
  EXPECT_EQ(observer.Take(), (Events{"AllLinesRemoved", "SelectionChanged none", "ListingTextReplaced []",
                                     "ViewChanged ListingView"}));

  // On a model already at its start there is nothing to report.
  listing.NewProgram();
  EXPECT_TRUE(observer.Take().empty());

  Click(listing, 0x11);
  EXPECT_EQ(listing.ListingLine(0), "0: 11  Port=1");
}

TEST_F(ProgramListingTest, NewProgramEmptiesTextTheUserTyped) {
  // Text set by the user is not reported back, so no Take is needed before the next step.
  listing.SetListingText("notes");
  listing.NewProgram();
  EXPECT_EQ(listing.ListingText(), "");
  // Each part is reported just when it changes: there were no lines, no selection and no view to
  // reset, so the text stands alone.
  EXPECT_EQ(observer.Take(), Events{"ListingTextReplaced []"});
}

TEST_F(ProgramListingTest, ShowViewSwitchesOnlyWhenTheViewChanges) {
  listing.ShowView(View::ByteView);
  EXPECT_EQ(listing.VisibleView(), View::ByteView);
  EXPECT_EQ(observer.Take(), Events{"ViewChanged ByteView"});
  listing.ShowView(View::ByteView);
  EXPECT_TRUE(observer.Take().empty());

  // Appends and deletes never switch the view.
  Click(listing, 0x11);
  listing.AppendFFPair();
  listing.DeleteLastInstruction();
  EXPECT_EQ(listing.VisibleView(), View::ByteView);
  EXPECT_EQ(BytesOf(listing), (Bytes{17, 255}));
  observer.Take();

  listing.ShowView(View::ListingView);
  EXPECT_EQ(listing.VisibleView(), View::ListingView);
  EXPECT_EQ(observer.Take(), Events{"ViewChanged ListingView"});
}

TEST_F(ProgramListingTest, ListingTextOfAnEmptyProgramIsOneLineBreak) {
  listing.ShowView(View::ListingTextView);
  // The text is each line with its line break, followed by one empty line. With no lines, just
  // that last break is left.
  EXPECT_EQ(listing.ListingText(), "\r\n");
  EXPECT_EQ(listing.VisibleView(), View::ListingTextView);
  // The text is replaced before the view changes, so the view opens on finished text.
  EXPECT_EQ(observer.Take(), (Events{"ListingTextReplaced [\r\n]", "ViewChanged ListingTextView"}));
}

TEST_F(ProgramListingTest, ListingTextHoldsEveryLineThenAnEmptyOne) {
  Click(listing, 0x11);  // "= 1"
  Click(listing, 0xDC);  // "C" in the column "Call"
  observer.Take();
  listing.ShowView(View::ListingTextView);
  // Both lines end in a break and the extra one at the end forms the empty line.
  const std::string expected = "0: 11  Port=1\r\n1: DC  Call 0C\r\n\r\n";
  EXPECT_EQ(listing.ListingText(), expected);
  EXPECT_EQ(observer.Take(), (Events{"ListingTextReplaced [" + expected + "]", "ViewChanged ListingTextView"}));

  // "= 0" echoes its line after the final empty line, at once.
  Click(listing, 0x10);
  EXPECT_EQ(listing.ListingText(), expected + "2: 10   Port=0\r\n");
  // The echo is reported between the new line and its selection, and carries just the added piece,
  // not the whole text.
  EXPECT_EQ(observer.Take(), (Events{"LineAppended 2 [2: 10   Port=0] [ 16]",
                                     "ListingTextAppended [2: 10   Port=0\r\n]", "SelectionChanged 2"}));

  // Any other button leaves the shown text alone.
  Click(listing, 0x11);
  EXPECT_EQ(listing.ListingText(), expected + "2: 10   Port=0\r\n");
  EXPECT_EQ(listing.AddressCounter(), 4);
  EXPECT_EQ(observer.Take(), (Events{"LineAppended 3 [3: 11  Port=1] [ 17]", "SelectionChanged 3"}));
  EXPECT_EQ(listing.VisibleView(), View::ListingTextView);

  // Choosing the view again rebuilds the text from the lines.
  listing.ShowView(View::ListingTextView);
  EXPECT_EQ(listing.ListingText(),
            "0: 11  Port=1\r\n1: DC  Call 0C\r\n2: 10   Port=0\r\n3: 11  Port=1\r\n\r\n");
}

TEST_F(ProgramListingTest, EchoReachesTheTextWhateverTheView) {
  for (View view : {View::ListingView, View::ByteView}) {
    SCOPED_TRACE(view == View::ListingView ? "listing view" : "byte view");
    ProgramListing program;
    program.ShowView(view);
    Click(program, 0x11);
    Click(program, 0x10);
    Click(program, 0x10);
    // The instruction at address 0 does not echo, so the text starts with address 1.
    EXPECT_EQ(program.ListingText(), "1: 10   Port=0\r\n2: 10   Port=0\r\n");
    EXPECT_EQ(program.VisibleView(), view);
  }
}

TEST_F(ProgramListingTest, RebuildDiscardsTheUsersEdits) {
  Click(listing, 0x11);
  listing.ShowView(View::ListingTextView);
  observer.Take();

  listing.SetListingText("edited by hand\r\n");
  EXPECT_EQ(listing.ListingText(), "edited by hand\r\n");
  EXPECT_TRUE(observer.Take().empty());

  // An echo goes to the end of what the user left there.
  Click(listing, 0x10);
  EXPECT_EQ(listing.ListingText(), "edited by hand\r\n1: 10   Port=0\r\n");
  observer.Take();

  listing.RebuildListingText();
  EXPECT_EQ(listing.ListingText(), "0: 11  Port=1\r\n1: 10   Port=0\r\n\r\n");
  // The text view was already visible, so the rebuild reports the new text and no view change.
  EXPECT_EQ(observer.Take(), Events{"ListingTextReplaced [0: 11  Port=1\r\n1: 10   Port=0\r\n\r\n]"});

  // Rebuilding from another view also shows the text.
  listing.ShowView(View::ByteView);
  listing.SetListingText("x");
  observer.Take();
  listing.RebuildListingText();
  EXPECT_EQ(listing.ListingText(), "0: 11  Port=1\r\n1: 10   Port=0\r\n\r\n");
  EXPECT_EQ(listing.VisibleView(), View::ListingTextView);
  EXPECT_EQ(observer.Take(),
            (Events{"ListingTextReplaced [0: 11  Port=1\r\n1: 10   Port=0\r\n\r\n]", "ViewChanged ListingTextView"}));
}

TEST_F(ProgramListingTest, DeleteLeavesTheShownTextAlone) {
  Click(listing, 0x11);
  Click(listing, 0x12);
  listing.ShowView(View::ListingTextView);
  const std::string shown = listing.ListingText();
  observer.Take();

  listing.DeleteLastInstruction();
  EXPECT_EQ(listing.ListingText(), shown);
  EXPECT_EQ(listing.VisibleView(), View::ListingTextView);
  EXPECT_EQ(listing.AddressCounter(), 1);
  EXPECT_EQ(observer.Take(), (Events{"LastLineRemoved 1", "SelectionChanged none"}));
}

TEST_F(ProgramListingTest, WorksWithoutAnObserver) {
  // Detaches the recorder that SetUp attached. The calls below cover appending, echoing,
  // rebuilding, deleting and resetting with a null observer.
  listing.SetObserver(nullptr);
  Click(listing, 0x10);
  listing.AppendFFPair();
  listing.ShowView(View::ListingTextView);
  listing.DeleteLastInstruction();
  listing.NewProgram();
  EXPECT_EQ(listing.AddressCounter(), 0);
  // Shows that the detached observer received nothing.
  EXPECT_TRUE(observer.events.empty());
}

}  // namespace
}  // namespace opgrid::editor
