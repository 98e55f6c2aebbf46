// SPDX-License-Identifier: MIT
#include "editor/program_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/instruction_catalogue.h"
#include "editor/intel_hex.h"
#include "test_folder.h"

#ifndef _WIN32
#include <cerrno>
#include <system_error>
#endif

namespace opgrid::editor {
namespace {

using testing::ReadFile;
using testing::TestFolder;
using testing::WriteFile;
using Answer = DocumentHost::SaveAnswer;
using Bytes = std::vector<std::uint8_t>;
using Calls = std::vector<std::string>;

Bytes BytesOf(const ProgramListing &listing) { return {listing.Bytes().begin(), listing.Bytes().end()}; }

// Uses the last path component alone, so expected call texts do not depend on where the test
// folder lies. u8string() yields char8_t, which has to be copied into a plain string one by one.
// An empty path gives an empty name.
std::string Utf8Name(const std::filesystem::path &path) {
  const std::u8string name = path.filename().u8string();
  return std::string(name.begin(), name.end());
}

// Writes every call down and answers from scripted replies; a dialog that
// comes without a reply is a failure of the test.
class FakeHost final : public DocumentHost {
 public:
  SaveAnswer AskSaveChanges(std::string_view question) override {
    // Logged before the reply is looked up, so a call that nobody scripted still appears in the
    // list.
    calls.push_back("ask [" + std::string(question) + "]");
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question";
      // Reported failures do not stop the test, so some answer is needed, and Take must not run on
      // an empty queue. Cancel lets the document do the least.
      return SaveAnswer::Cancel;
    }
    return Take(answers);
  }
  std::optional<std::filesystem::path> AskOpenFileName() override {
    calls.push_back("open dialog");
    if (openNames.empty()) {
      ADD_FAILURE() << "unexpected open dialog";
      return std::nullopt;
    }
    return Take(openNames);
  }
  std::optional<std::filesystem::path> AskSaveFileName(const FileType &type,
                                                       const std::filesystem::path &suggested) override {
    // The filter text tells a program dialog from a listing export, and the suggested name shows
    // which file the document had in mind.
    calls.push_back("save dialog [" + std::string(type.filterText) + "] [" + Utf8Name(suggested) + "]");
    if (saveNames.empty()) {
      ADD_FAILURE() << "unexpected save dialog";
      return std::nullopt;
    }
    return Take(saveNames);
  }
  void ShowMessage(std::string_view text) override { calls.push_back("message [" + std::string(text) + "]"); }
  void ShowCaption(std::string_view caption) override { calls.push_back("caption [" + std::string(caption) + "]"); }

  // Hands over the calls since the last take and leaves an empty list, so each check sees just its
  // own step. Tests also use it to drop the calls of their preparation.
  Calls TakeCalls() { return std::exchange(calls, {}); }

  Calls calls;
  std::deque<SaveAnswer> answers;
  // An entry without a value plays a dialog the user cancelled. That differs from an empty queue,
  // which means the dialog should not have come at all.
  std::deque<std::optional<std::filesystem::path>> openNames;
  std::deque<std::optional<std::filesystem::path>> saveNames;

 private:
  // The queue must hold an entry. The value is moved out first because pop_front destroys the
  // element and returns nothing.
  template <typename T>
  static T Take(std::deque<T> &queue) {
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
  }
};

// Records the notifications, so that two ways of building a program can be
// compared change by change.
class RecordingObserver final : public ListingObserver {
 public:
  void LineAppended(int index, const std::string &line, const std::string &byteEntry) override {
    events.push_back("line " + std::to_string(index) + " [" + line + "] [" + byteEntry + "]");
  }
  void LastLineRemoved(int index) override { events.push_back("removed " + std::to_string(index)); }
  void AllLinesRemoved() override { events.push_back("all removed"); }
  void SelectionChanged(std::optional<int> line) override {
    events.push_back("selected " + (line ? std::to_string(*line) : std::string("none")));
  }
  void ListingTextAppended(std::string_view text) override { events.push_back("text + [" + std::string(text) + "]"); }
  void ListingTextReplaced(const std::string &text) override { events.push_back("text = [" + text + "]"); }
  void ViewChanged(View view) override { events.push_back("view " + std::to_string(static_cast<int>(view))); }
  std::vector<std::string> events;
};

// What the user does with the grid and the editing buttons.
constexpr int kFF = -1;      // "FF an 1. und2. Adresse schreiben"
constexpr int kDelete = -2;  // "Zeile löschen"

// Returns void because ASSERT_NE and ASSERT_TRUE leave the function with a plain return. That ends
// this click alone: ClickAll goes on with the next step, and the test is marked as failed.
void Click(ProgramListing &listing, int step) {
  if (step == kFF) return listing.AppendFFPair();
  if (step == kDelete) return listing.DeleteLastInstruction();
  // The high nibble and the low nibble are the two catalogue coordinates, so 0xDA is looked up as
  // D and A.
  const CatalogueEntry *entry = FindCatalogueEntry(step >> 4, step & 0xF);
  ASSERT_NE(entry, nullptr) << step;
  // A hidden entry has no button to click. A test that needs its byte has to bring it in through a
  // file.
  ASSERT_TRUE(entry->shown) << step;
  listing.AppendInstruction(entry->value, entry->codeText, entry->mnemonic, entry->echoToListingText);
}

void ClickAll(ProgramListing &listing, const std::vector<int> &steps) {
  for (int step : steps) Click(listing, step);
}

std::vector<int> EveryShownEntry() {
  std::vector<int> steps;
  for (const CatalogueEntry &entry : InstructionCatalogue())
    if (entry.shown) steps.push_back(entry.value);
  return steps;
}

// Everything the three views and the selection show, and the bytes.
struct Views {
  std::vector<std::string> lines;
  Bytes bytes;
  std::string text;
  std::optional<int> selected;
  View view;
  // Compares every field, so a view added to this struct is at once part of all the
  // before-and-after checks.
  bool operator==(const Views &) const = default;
};
void PrintTo(const Views &views, std::ostream *out) {
  *out << views.lines.size() << " lines";
  for (std::size_t i = 0; i < views.lines.size() && i < 4; ++i) *out << " [" << views.lines[i] << "]";
  *out << ", " << views.bytes.size() << " bytes, text of " << views.text.size()
       << " characters, selected " << (views.selected ? std::to_string(*views.selected) : "none") << ", view "
       << static_cast<int>(views.view);
}
Views ViewsOf(const ProgramListing &listing) {
  return {listing.ListingLines(), BytesOf(listing), listing.ListingText(), listing.SelectedLine(),
          listing.VisibleView()};
}

// A program in progress that a test then tries to replace: three
// instructions, the byte view shown, a line selected, text typed.
void MakeOtherProgram(ProgramListing &listing) {
  // The view, the selection and the typed text are all set on purpose, so that anything an open
  // forgets to reset shows up in a comparison.
  ClickAll(listing, {0x11, 0x10, 0x22});
  listing.ShowView(View::ByteView);
  listing.SelectLine(0);
  listing.SetListingText("typed by the user");
}

class ProgramDocumentTest : public ::testing::Test {
 protected:
  ProgramListing listing;
  FakeHost host;
  // Holds on to the listing and the host declared above it, so it must come after them: members
  // are built in this order and destroyed in reverse.
  ProgramDocument document{listing, host};
  TestFolder folder;
};

TEST_F(ProgramDocumentTest, SavedProgramsOpenAsIfClickedAgain) {
  struct Row {
    const char *name;
    std::vector<int> steps;
  };
  std::vector<int> full;
  for (int i = 0; i < 16383; ++i) full.insert(full.end(), {0x11, 0x10});
  full.push_back(kFF);  // 32,767 after the second FF is refused
  const Row rows[] = {
      {"empty program", {}},
      {"one instruction", {0x11}},
      {"FF pair", {kFF}},
      {"one FF after a delete", {kFF, kDelete}},
      {"three FF", {kFF, kFF, kDelete}},
      {"FF between instructions", {0x11, kFF, 0x22, kFF, kDelete, 0xE0}},
      {"Port=0 echoes into the listing text", {0x10, 0x11, 0x10, 0xDA}},
      {"seventeen instructions, two records", {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A,
                                               0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30}},
      {"every shown entry", EveryShownEntry()},
      {"a full program", full},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ProgramListing clicked;
    FakeHost saveHost;
    ProgramDocument saver(clicked, saveHost);
    ClickAll(clicked, row.steps);
    const auto file = folder / "program.hex";
    ASSERT_TRUE(saver.SaveAs(file));
    EXPECT_EQ(ReadFile(file), WriteIntelHex(clicked.Bytes()));

    // Opening it in a window with another program, against clicking
    // "Neues Programm" and then, in the same window, the button of each byte
    // (for a 255, the half of the FF pair that makes one).
    ProgramListing opened;
    ProgramListing reclicked;
    MakeOtherProgram(opened);
    MakeOtherProgram(reclicked);
    RecordingObserver openedEvents;
    RecordingObserver clickedEvents;
    opened.SetObserver(&openedEvents);
    reclicked.SetObserver(&clickedEvents);
    FakeHost openHost;
    ProgramDocument reader(opened, openHost);
    ASSERT_TRUE(reader.Open(file));
    reclicked.NewProgram();
    for (const std::uint8_t byte : clicked.Bytes()) {
      if (byte == 255) {
        reclicked.AppendInstruction(255, ": FF ", "", false);
      } else {
        Click(reclicked, byte);
      }
    }

    EXPECT_EQ(ViewsOf(opened), ViewsOf(reclicked));
    EXPECT_EQ(openedEvents.events, clickedEvents.events);
    // Without deletes, that is the very program that was saved.
    if (std::count(row.steps.begin(), row.steps.end(), kDelete) == 0) {
      EXPECT_EQ(ViewsOf(opened), ViewsOf(clicked));
    }
    EXPECT_EQ(opened.AddressCounter(), clicked.AddressCounter());
    EXPECT_EQ(BytesOf(opened), BytesOf(clicked));
    EXPECT_FALSE(reader.IsChanged());
    EXPECT_EQ(openHost.calls, Calls{"caption [program.hex – YKV-PROGRAMMIERHILFE 2]"});
  }
}

TEST_F(ProgramDocumentTest, BytesTheGridCannotMakeAreRefusedExceptFFAndTheHiddenEntry) {
  // The cells that no button fills, and the two command nibbles without a column.
  std::set<int> refused;
  for (int v = 0x00; v <= 0x0F; ++v) refused.insert(v);
  for (int v : {0x50, 0x60, 0x70, 0xC0}) refused.insert(v);
  for (int v = 0x5B; v <= 0x5F; ++v) refused.insert(v);
  for (int v = 0x6B; v <= 0x6F; ++v) refused.insert(v);
  for (int v = 0x7B; v <= 0x7F; ++v) refused.insert(v);
  for (int v = 0x88; v <= 0x8F; ++v) refused.insert(v);
  for (int v = 0xE1; v <= 0xFE; ++v) refused.insert(v);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(IsInstructionByte(static_cast<std::uint8_t>(v)), !refused.count(v)) << v;

  // The hidden entry opens as its catalogue line, FF as the FF instruction.
  const auto file = folder / "hidden.hex";
  WriteFile(file, WriteIntelHex(Bytes{0x5A, 0xFF}));
  ASSERT_TRUE(document.Open(file));
  EXPECT_EQ(listing.ListingLines(), (std::vector<std::string>{"0: 5A  PWM2 = A", "1: FF "}));
  EXPECT_EQ(BytesOf(listing), (Bytes{0x5A, 0xFF}));
}

TEST_F(ProgramDocumentTest, GapsAndAnOffsetStartAreFilledFromTheLowestAddress) {
  const auto file = folder / "gaps.hex";
  // 11 at 0100, 22 at 0103: the program starts at 0100, the gap reads FF.
  WriteFile(file, ":0101000011ED\r\n:0101030022D9\r\n:00000001FF\r\n");
  ASSERT_TRUE(document.Open(file));
  EXPECT_EQ(listing.ListingLines(), (std::vector<std::string>{"0: 11  Port=1", "1: FF ", "2: FF ", "3: 22 Wait 5 ms"}));
  // Opening counts as unchanged even though a save would now write a different text: what is
  // compared is the program's bytes, not the layout of the file.
  EXPECT_FALSE(document.IsChanged());
  // Saved again, it starts at 0 without gaps.
  ASSERT_TRUE(document.SaveCommand());
  // The two gap bytes have become real FF data. The checksum follows from 04 + 11 + FF + FF + 22 =
  // 235, whose low byte 35 needs CB.
  EXPECT_EQ(ReadFile(file), ":0400000011FFFF22CB\r\n:00000001FF\r\n");
}

TEST_F(ProgramDocumentTest, BadFilesAreReportedAndLeaveTheProgramAsItWas) {
  struct Row {
    const char *name;
    std::string contents;
    std::string message;
  };
  const std::string end = ":00000001FF\r\n";
  const std::string notHex = "Die Datei „bad.hex“ ist keine Intel-HEX-Datei: ";
  std::string tooLong;
  for (int address = 0; address <= 32767; address += 16) {
    char record[64];
    std::snprintf(record, sizeof record, ":10%04X00%s%02X\r\n", address, std::string(32, '1').c_str(),
                  (0x100 - ((0x10 + (address >> 8) + (address & 0xFF) + 16 * 0x11) & 0xFF)) & 0xFF);
    tooLong += record;
  }
  tooLong += end;
  const Row rows[] = {
      {"checksum", ":0100000011EE\r\n:0100010012ED\r\n" + end, "Die Datei „bad.hex“ hat in Zeile 2 eine falsche Prüfsumme."},
      {"record type 06", ":00000006FA\r\n" + end,
       "Die Datei „bad.hex“ enthält in Zeile 1 einen Datensatz vom Typ 06; gelesen werden nur die Typen 00 bis 05."},
      {"data beyond a linear base", ":020000040001F9\r\n:0100000011EE\r\n" + end,
       "Das Programm in der Datei „bad.hex“ ist länger als 32767 Bytes."},
      {"byte of command nibble 0", ":03000000112205C5\r\n" + end,
       "Die Datei „bad.hex“ enthält an Adresse 2 das Byte 05, das keine Anweisung ist."},
      {"empty cell of the column Ret, at its address in the file", ":0201000011E10B\r\n" + end,
       "Die Datei „bad.hex“ enthält an Adresse 101 das Byte E1, das keine Anweisung ist."},
      {"byte of command nibble F", ":01001A00F0F5\r\n" + end,
       "Die Datei „bad.hex“ enthält an Adresse 1A das Byte F0, das keine Anweisung ist."},
      {"more than 32,767 bytes", tooLong, "Das Programm in der Datei „bad.hex“ ist länger als 32767 Bytes."},
      {"text", "Hallo\r\n", notHex + "Zeile 1 beginnt nicht mit „:“."},
      {"empty file", "", notHex + "der Ende-Datensatz fehlt."},
      {"no end record", ":0100000011EE\r\n", notHex + "der Ende-Datensatz fehlt."},
      {"odd digit count", ":0100000011E\r\n" + end, notHex + "Zeile 1 hat eine ungerade Zahl von Ziffern."},
      {"non-hex digit", "\r\n:010000001XEE\r\n" + end,
       notHex + "Zeile 2 enthält ein Zeichen, das keine Hexadezimalziffer ist."},
      {"wrong length", ":0200000011ED\r\n" + end, notHex + "in Zeile 1 passt die Länge nicht zum Datensatz."},
      {"data after the end record", end + ":0100000011EE\r\n", notHex + "Zeile 2 folgt auf den Ende-Datensatz."},
      {"one address, two bytes", ":020000001112DB\r\n:0100010013EB\r\n" + end,
       notHex + "Zeile 2 gibt der Adresse 1 ein zweites, anderes Byte."},
      {"larger than any program file", std::string((16u << 20) + 1, '\n'),
       "Die Datei „bad.hex“ ist zu groß für ein Programm."},
  };
  const auto good = folder / "good.hex";
  MakeOtherProgram(listing);
  ASSERT_TRUE(document.SaveAs(good));
  Click(listing, 0x30);
  const Views before = ViewsOf(listing);
  const std::string caption = document.WindowCaption();
  ASSERT_EQ(caption, "*good.hex – YKV-PROGRAMMIERHILFE 2");
  host.TakeCalls();

  const auto bad = folder / "bad.hex";
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    WriteFile(bad, row.contents);
    EXPECT_FALSE(document.Open(bad));
    EXPECT_EQ(host.TakeCalls(), Calls{"message [" + row.message + "]"});
    EXPECT_EQ(ViewsOf(listing), before);
    EXPECT_EQ(document.File(), good);
    EXPECT_TRUE(document.IsChanged());
    EXPECT_EQ(document.WindowCaption(), caption);
  }
}

TEST_F(ProgramDocumentTest, UnreadableFilesNameTheSystemsReason) {
  ClickAll(listing, {0x11, 0x22});
  const Views before = ViewsOf(listing);
  std::filesystem::create_directory(folder / "folder.hex");
  struct Row {
    const char *name;
    std::filesystem::path file;
    std::string reason;  // empty: the system's text in the user's language
  };
  const std::string notAFile(kNotARegularFile);
#ifndef _WIN32
  const Row rows[] = {{"missing", folder / "missing.hex", std::generic_category().message(ENOENT)},
                      {"a folder", folder / "folder.hex", std::generic_category().message(EISDIR)},
                      {"a device", "/dev/null", notAFile}};
#else
  const Row rows[] = {
      {"missing", folder / "missing.hex", ""}, {"a folder", folder / "folder.hex", ""}, {"a device", "NUL", notAFile}};
#endif
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(document.Open(row.file));
    const Calls calls = host.TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    const std::string start = "message [Die Datei „" + Utf8Name(row.file) + "“ kann nicht gelesen werden: ";
    if (!row.reason.empty()) {
      EXPECT_EQ(calls[0], start + row.reason + ".]");
    } else {
      EXPECT_TRUE(calls[0].starts_with(start)) << calls[0];
      EXPECT_GT(calls[0].size(), start.size() + 3) << calls[0];
    }
    EXPECT_EQ(ViewsOf(listing), before);
    EXPECT_EQ(document.File(), std::nullopt);
  }
}

#ifndef _WIN32
// The same program written by three other tools, each with records it adds
// unasked (an address base, a start address): every file opens to the
// program's bytes. The tools are Debian's, which scripts/install-deps.sh
// installs.
TEST_F(ProgramDocumentTest, FilesWrittenByOtherToolsOpenToTheSameBytes) {
  Bytes program;
  for (int copy = 0; copy < 3; ++copy) {
    for (const CatalogueEntry &entry : InstructionCatalogue())
      if (entry.shown) program.push_back(entry.value);
    program.push_back(0xFF);
  }
  const auto bin = folder / "program.bin";
  WriteFile(bin, std::string(program.begin(), program.end()));
  const std::string in = "'" + bin.string() + "'";
  struct Row {
    const char *tool;
    std::string command;  // with OUT for the file it writes
    const char *added;    // a record the tool adds to the data and the end
  };
  const Row rows[] = {
      {"srec_cat", "srec_cat " + in + " -binary -o OUT -intel", ":020000040000FA"},
      {"objcopy", "objcopy -I binary -O ihex --set-start 0x20 " + in + " OUT", ":0400000300000020D9"},
      // Debian's python3, to which python3-intelhex belongs.
      {"python3-intelhex",
       "/usr/bin/python3 -c \"from intelhex import IntelHex; h = IntelHex(); h.loadbin(" + in +
           "); h.start_addr = {'EIP': 0x20}; h.write_hex_file(OUT)\"",
       ":0400000500000020D7"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.tool);
    const auto file = folder / (std::string(row.tool) + ".hex");
    std::string command = row.command;
    command.replace(command.find("OUT"), 3, "'" + file.string() + "'");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_NE(ReadFile(file).find(row.added), std::string::npos) << ReadFile(file);

    ProgramListing opened;
    FakeHost openHost;
    ProgramDocument reader(opened, openHost);
    EXPECT_TRUE(reader.Open(file));
    EXPECT_EQ(openHost.calls, Calls{"caption [" + std::string(row.tool) + ".hex – YKV-PROGRAMMIERHILFE 2]"});
    EXPECT_EQ(BytesOf(opened), program);
  }
}
#endif

TEST_F(ProgramDocumentTest, ChangedStateAndCaption) {
  const std::string title = "YKV-PROGRAMMIERHILFE 2";
  const std::string saved = "p.hex – " + title;
  const std::string changed = "*p.hex – " + title;
  struct Row {
    const char *step;
    bool changed;
    std::string caption;
  };
  const auto file = folder / "p.hex";
  const std::vector<std::pair<Row, std::function<void()>>> steps = {
      {{"start", false, title}, [] {}},
      {{"first instruction, no file yet", true, title}, [&] { Click(listing, 0x11); }},
      {{"saved", false, saved}, [&] { ASSERT_TRUE(document.SaveAs(file)); }},
      {{"another instruction", true, changed}, [&] { Click(listing, 0x12); }},
      {{"deleted again: the saved bytes", false, saved}, [&] { Click(listing, kDelete); }},
      {{"replaced by another instruction", true, changed}, [&] { ClickAll(listing, {kDelete, 0x12}); }},
      {{"deleted down to nothing", false, saved}, [&] { Click(listing, kDelete); }},
      {{"the saved instruction again", false, saved}, [&] { Click(listing, 0x11); }},
      {{"FF pair", true, changed}, [&] { Click(listing, kFF); }},
      {{"Neues Programm on the saved program forgets the file", false, title},
       [&] { ClickAll(listing, {kDelete, kDelete}), document.NewProgramCommand(); }},
      {{"a new program is changed", true, title}, [&] { Click(listing, 0x11); }},
      {{"opened", false, saved}, [&] { ASSERT_TRUE(document.Open(file)); }},
  };
  Calls expected;
  std::string shown = title;
  for (const auto &[row, action] : steps) {
    SCOPED_TRACE(row.step);
    action();
    document.ProgramEdited();
    EXPECT_EQ(document.IsChanged(), row.changed);
    EXPECT_EQ(document.WindowCaption(), row.caption);
    // The host hears of the caption only when it changes.
    if (row.caption != shown) expected.push_back("caption [" + row.caption + "]");
    shown = row.caption;
    EXPECT_EQ(host.calls, expected);
  }
  EXPECT_EQ(listing.ListingLines(), std::vector<std::string>{"0: 11  Port=1"});
}

// A call list against the expected one, where an expected entry ending in
// "*" stands for every call that begins with what comes before it.
void ExpectCalls(const Calls &calls, const Calls &expected) {
  // Comparing the lengths first keeps expected[i] in range below.
  bool same = calls.size() == expected.size();
  for (std::size_t i = 0; same && i < calls.size(); ++i) {
    const std::string &want = expected[i];
    // The star is for messages that end in the system's own reason, whose wording differs between
    // platforms. Everything before it still has to match exactly.
    same = want.ends_with('*') ? calls[i].starts_with(want.substr(0, want.size() - 1)) : calls[i] == want;
  }
  // Prints both lists in full, since a bare false would not tell which call was different.
  EXPECT_TRUE(same) << ::testing::PrintToString(calls) << "\nexpected " << ::testing::PrintToString(expected);
}

// Closing the window and "Neues Programm" ask the same question; both go
// ahead only when the changes are saved or discarded. Closing leaves the
// program as it is, "Neues Programm" then empties it and forgets the file.
TEST_F(ProgramDocumentTest, ClosingAndNeuesProgrammAskOnlyWhenChanged) {
  struct Row {
    const char *name;
    bool savedFirst;  // "= 1" saved as p.hex before the steps
    std::vector<int> steps;
    std::optional<Answer> answer;
    std::optional<std::string> saveName;  // the save dialog's reply, when it comes ("": cancelled)
    bool proceeds;
    Calls calls;
    std::string fileAfter;  // p.hex's contents afterwards ("" when there is none)
  };
  const std::string question = "ask [Das Programm wurde geändert. Speichern?]";
  const std::string saveDialog = "save dialog [Intel-HEX (*.hex)] []";
  const std::string caption = "caption [p.hex – YKV-PROGRAMMIERHILFE 2]";
  const std::string one = WriteIntelHex(Bytes{0x11});
  const std::string two = WriteIntelHex(Bytes{0x11, 0x12});
  const Row rows[] = {
      {"empty program", false, {kDelete}, {}, {}, true, {}, ""},
      {"never saved, Verwerfen", false, {}, Answer::Discard, {}, true, {question}, ""},
      {"emptied after a save", true, {kDelete}, {}, {}, true, {}, one},
      {"unchanged since the save", true, {}, {}, {}, true, {}, one},
      {"the saved bytes again", true, {kDelete, 0x11}, {}, {}, true, {}, one},
      {"changed, Verwerfen", true, {0x12}, Answer::Discard, {}, true, {question}, one},
      {"changed, Abbrechen", true, {0x12}, Answer::Cancel, {}, false, {question}, one},
      {"changed, Speichern", true, {0x12}, Answer::Save, {}, true, {question, caption}, two},
      {"never saved, Speichern asks for a name", false, {0x12}, Answer::Save, "p.hex", true,
       {question, saveDialog, caption}, two},
      {"never saved, name dialog cancelled", false, {0x12}, Answer::Save, "", false, {question, saveDialog}, ""},
      {"never saved, the save fails", false, {0x12}, Answer::Save, "no-folder/p.hex", false,
       {question, saveDialog, "message [Die Datei „p.hex“ kann nicht gespeichert werden: *"}, ""},
  };
  for (const bool newProgram : {false, true}) {
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(newProgram ? "Neues Programm: " : "closing: ") + row.name);
      TestFolder rowFolder;
      const auto file = rowFolder / "p.hex";
      ProgramListing program;
      FakeHost rowHost;
      ProgramDocument doc(program, rowHost);
      Click(program, 0x11);
      if (row.savedFirst) {
        ASSERT_TRUE(doc.SaveAs(file));
      }
      ClickAll(program, row.steps);
      doc.ProgramEdited();
      const Views before = ViewsOf(program);
      rowHost.TakeCalls();
      if (row.answer) rowHost.answers.push_back(*row.answer);
      if (row.saveName && row.saveName->empty()) rowHost.saveNames.push_back(std::nullopt);
      if (row.saveName && !row.saveName->empty()) rowHost.saveNames.push_back(rowFolder / *row.saveName);

      Calls expected = row.calls;
      if (newProgram) {
        doc.NewProgramCommand();
        // A program that belonged to a file no longer does.
        if (row.proceeds && !row.fileAfter.empty()) expected.push_back("caption [YKV-PROGRAMMIERHILFE 2]");
      } else {
        EXPECT_EQ(doc.CloseRequested(), row.proceeds);
      }
      ExpectCalls(rowHost.TakeCalls(), expected);
      EXPECT_EQ(ReadFile(file), row.fileAfter);
      if (newProgram && row.proceeds) {
        EXPECT_EQ(program.AddressCounter(), 0);
        EXPECT_EQ(doc.File(), std::nullopt);
        EXPECT_FALSE(doc.IsChanged());
      } else {
        EXPECT_EQ(ViewsOf(program), before);
      }
    }
  }
}

TEST_F(ProgramDocumentTest, OpeningAsksFirstWhenChanged) {
  const auto file = folder / "other.hex";
  WriteFile(file, WriteIntelHex(Bytes{0xE0}));
  // ProgramEdited is not called after this click, yet the questions below still come: whether the
  // program is changed is found out when it is needed.
  Click(listing, 0x11);
  const Views before = ViewsOf(listing);

  // Abbrechen: no file dialog, nothing opened.
  host.answers = {Answer::Cancel};
  document.OpenCommand();
  EXPECT_EQ(host.TakeCalls(), Calls{"ask [Das Programm wurde geändert. Speichern?]"});
  EXPECT_EQ(ViewsOf(listing), before);

  // A dropped file after Abbrechen: nothing opened either.
  host.answers = {Answer::Cancel};
  document.OpenFileCommand(file);
  EXPECT_EQ(host.TakeCalls(), Calls{"ask [Das Programm wurde geändert. Speichern?]"});
  EXPECT_EQ(ViewsOf(listing), before);

  // Verwerfen, then a cancelled file dialog: still nothing.
  host.answers = {Answer::Discard};
  host.openNames = {std::nullopt};
  document.OpenCommand();
  // The question comes before the file dialog, so a user who wants to keep the program does not
  // choose a file for nothing.
  EXPECT_EQ(host.TakeCalls(), (Calls{"ask [Das Programm wurde geändert. Speichern?]", "open dialog"}));
  EXPECT_EQ(ViewsOf(listing), before);

  // Verwerfen, then the file.
  host.answers = {Answer::Discard};
  host.openNames = {file};
  document.OpenCommand();
  EXPECT_EQ(host.TakeCalls(), (Calls{"ask [Das Programm wurde geändert. Speichern?]", "open dialog",
                                     "caption [other.hex – YKV-PROGRAMMIERHILFE 2]"}));
  EXPECT_EQ(listing.ListingLines(), std::vector<std::string>{"0: E0   Ret 0"});

  // Unchanged: a dropped file (or one named on the command line) opens at once.
  const auto again = folder / "again.hex";
  WriteFile(again, WriteIntelHex(Bytes{0x11}));
  document.OpenFileCommand(again);
  // No reply is scripted here, so a question about the freshly opened, unchanged program would
  // fail the test.
  EXPECT_EQ(host.TakeCalls(), Calls{"caption [again.hex – YKV-PROGRAMMIERHILFE 2]"});
  EXPECT_EQ(listing.ListingLines(), std::vector<std::string>{"0: 11  Port=1"});
}

TEST_F(ProgramDocumentTest, SaveAsksForANameOnlyWhenNoneIsKnown) {
  Click(listing, 0x11);
  host.saveNames = {std::nullopt};
  EXPECT_FALSE(document.SaveCommand());
  EXPECT_EQ(host.TakeCalls(), Calls{"save dialog [Intel-HEX (*.hex)] []"});
  // A cancelled dialog leaves the document without a file, which is why the next save asks again.
  EXPECT_EQ(document.File(), std::nullopt);

  const auto file = folder / "p.hex";
  host.saveNames = {file};
  EXPECT_TRUE(document.SaveCommand());
  EXPECT_EQ(host.TakeCalls(), (Calls{"save dialog [Intel-HEX (*.hex)] []", "caption [p.hex – YKV-PROGRAMMIERHILFE 2]"}));

  Click(listing, 0x12);
  document.ProgramEdited();
  EXPECT_TRUE(document.SaveCommand());
  // The first caption comes from ProgramEdited, the second from the save. No dialog lies between
  // them, because the file is known by now.
  EXPECT_EQ(host.TakeCalls(), (Calls{"caption [*p.hex – YKV-PROGRAMMIERHILFE 2]", "caption [p.hex – YKV-PROGRAMMIERHILFE 2]"}));
  EXPECT_EQ(ReadFile(file), WriteIntelHex(Bytes{0x11, 0x12}));

  // Speichern unter: the dialog starts with the open file's name.
  const auto copy = folder / "copy.hex";
  host.saveNames = {copy};
  EXPECT_TRUE(document.SaveAsCommand());
  // Saving under another name moves the document to the new file: the caption names the copy from
  // here on.
  EXPECT_EQ(host.TakeCalls(), (Calls{"save dialog [Intel-HEX (*.hex)] [p.hex]",
                                     "caption [copy.hex – YKV-PROGRAMMIERHILFE 2]"}));
  EXPECT_EQ(ReadFile(copy), ReadFile(file));
}

TEST_F(ProgramDocumentTest, AFileNamedRelativeToTheCurrentFolderIsSavedThereLater) {
  const std::filesystem::path before = std::filesystem::current_path();
  WriteFile(folder / "rel.hex", WriteIntelHex(Bytes{0x11}));
  std::filesystem::current_path(folder.Path());
  // Kept in a variable and asserted later. A failed ASSERT would leave the test at once, with the
  // current folder still changed for the tests after it.
  const bool opened = document.Open("rel.hex");
  std::filesystem::current_path(before);
  ASSERT_TRUE(opened);
  EXPECT_EQ(document.WindowCaption(), "rel.hex – YKV-PROGRAMMIERHILFE 2");

  Click(listing, 0x12);
  // The current folder is a different one again, so the save reaches the right file only if the
  // document kept the full location when it opened the relative name.
  EXPECT_TRUE(document.SaveCommand());
  EXPECT_EQ(ReadFile(folder / "rel.hex"), WriteIntelHex(Bytes{0x11, 0x12}));
  EXPECT_FALSE(std::filesystem::exists(before / "rel.hex"));
}

// The system's calls, with the write failing after half of the text.
class FailingWrites final : public FileSystem {
 public:
  std::string ReadAll(const std::filesystem::path &f, std::size_t limit, std::string &contents) override {
    return real.ReadAll(f, limit, contents);
  }
  std::string CreateTemporaryBeside(const std::filesystem::path &target, std::filesystem::path &temporary,
                                    Handle &handle) override {
    return real.CreateTemporaryBeside(target, temporary, handle);
  }
  // While failing, a write passes on at most half of its data and reports that amount in
  // `written`. A caller that goes on with the rest gets through 100 bytes as 50, 25, 12, 6, 3, 2
  // and 1, and then the last single byte fails with the text below. The error thus strikes after
  // part of the file is really on disk.
  std::string Write(Handle handle, std::string_view data, std::size_t &written) override {
    if (!failing) return real.Write(handle, data, written);
    if (data.size() > 1) return real.Write(handle, data.substr(0, data.size() / 2), written);
    // Without a full stop at its end; the document adds that when it builds the message.
    return "Auf dem Gerät ist kein Speicherplatz mehr verfügbar";
  }
  std::string Flush(Handle handle) override { return real.Flush(handle); }
  std::string Close(Handle handle) override { return real.Close(handle); }
  std::string Replace(const std::filesystem::path &temporary, const std::filesystem::path &target) override {
    return real.Replace(temporary, target);
  }
  void Remove(const std::filesystem::path &f) override { real.Remove(f); }

  FileSystem &real = SystemFiles();
  // Off at first, so that a good file can be saved before the disk is made to fill up.
  bool failing = false;
};

TEST_F(ProgramDocumentTest, AFailedSaveKeepsTheOldFileAndTheChangedState) {
  FailingWrites files;
  // A second document on the fixture's listing and host, since the fixture's own one uses the real
  // file system.
  ProgramDocument doc(listing, host, files);
  const auto file = folder / "p.hex";
  ClickAll(listing, EveryShownEntry());
  ASSERT_TRUE(doc.SaveAs(file));
  const std::string old = ReadFile(file);
  Click(listing, 0x12);
  doc.ProgramEdited();
  host.TakeCalls();

  files.failing = true;
  EXPECT_FALSE(doc.SaveCommand());
  EXPECT_EQ(host.TakeCalls(), Calls{"message [Die Datei „p.hex“ kann nicht gespeichert werden: Auf dem Gerät ist kein "
                                    "Speicherplatz mehr verfügbar.]"});
  EXPECT_EQ(ReadFile(file), old);
  // The half-written temporary file must be gone too, not merely kept away from p.hex.
  EXPECT_EQ(folder.Names(), std::set<std::string>{"p.hex"});
  EXPECT_TRUE(doc.IsChanged());
  EXPECT_EQ(doc.WindowCaption(), "*p.hex – YKV-PROGRAMMIERHILFE 2");

  // Speichern in the closing question then refuses the close.
  host.answers = {Answer::Save};
  // The user chose to save, and that did not happen. Closing now would lose the edit that exists
  // only in memory.
  EXPECT_FALSE(doc.CloseRequested());
  EXPECT_EQ(ReadFile(file), old);
}

TEST_F(ProgramDocumentTest, ExportWritesTheRebuiltListingTextAndChangesNothing) {
  ClickAll(listing, {0x11, 0xDC, 0x10});
  listing.ShowView(View::ByteView);
  // Typed text that must stay out of the export, which is built from the instructions, and must
  // still be in the view afterwards.
  listing.SetListingText("typed");
  const auto file = folder / "p.hex";
  ASSERT_TRUE(document.SaveAs(file));
  Click(listing, 0x79);
  const Views before = ViewsOf(listing);
  host.TakeCalls();

  const auto text = folder / "p.txt";
  host.saveNames = {text};
  document.ExportListingCommand();
  // The suggestion is the program's name with the ending changed to txt. No caption follows,
  // because an export does not make the text file the document's file.
  EXPECT_EQ(host.TakeCalls(), Calls{"save dialog [Text (*.txt)] [p.txt]"});
  // Lines end in CR LF, and an empty line closes the text.
  const std::string expected = "0: 11  Port=1\r\n1: DC  Call 0C\r\n2: 10   Port=0\r\n3: 79   Xor B\r\n\r\n";
  EXPECT_EQ(ReadFile(text), expected);
  EXPECT_EQ(ViewsOf(listing), before);
  // The instruction clicked after the save is still unsaved: an export does not count as one.
  EXPECT_TRUE(document.IsChanged());
  EXPECT_EQ(document.File(), file);
  // It is the text that choosing the text view shows.
  listing.ShowView(View::ListingTextView);
  EXPECT_EQ(listing.ListingText(), expected);

  // The host chooses the file's encoding.
  class AnsiHost final : public DocumentHost {
   public:
    SaveAnswer AskSaveChanges(std::string_view) override { return SaveAnswer::Cancel; }
    std::optional<std::filesystem::path> AskOpenFileName() override { return std::nullopt; }
    std::optional<std::filesystem::path> AskSaveFileName(const FileType &, const std::filesystem::path &) override {
      return name;
    }
    void ShowMessage(std::string_view text) override { messages.push_back(std::string(text)); }
    void ShowCaption(std::string_view) override {}
    // The brackets show in the file that the text went through this function exactly once.
    // FakeHost does not override it, and its export above holds the listing text unaltered.
    std::string ListingFileText(std::string_view utf8) override { return "<" + std::string(utf8) + ">"; }
    std::filesystem::path name;
    Calls messages;
  } ansi;
  ansi.name = folder / "ansi.txt";
  ProgramDocument other(listing, ansi);
  other.ExportListingCommand();
  EXPECT_EQ(ReadFile(ansi.name), "<" + expected + ">");

  // A failed export names the file.
  ansi.name = folder / "p.hex" / "x.txt";
  other.ExportListingCommand();
  ASSERT_EQ(ansi.messages.size(), 1u);
  EXPECT_TRUE(ansi.messages[0].starts_with("Das Listing kann nicht in die Datei „x.txt“ geschrieben werden: "))
      << ansi.messages[0];
}

TEST_F(ProgramDocumentTest, FileNamesWithLettersBeyondAscii) {
  // The u8 literal tells the path that its letters are UTF-8. A plain string would be read in the
  // system's own encoding, which on Windows need not be UTF-8.
  const std::filesystem::path file = folder.Path() / std::filesystem::path(u8"Übung für Käthe.hex");
  ClickAll(listing, {0x11, 0x10});
  ASSERT_TRUE(document.SaveAs(file));
  EXPECT_EQ(document.WindowCaption(), "Übung für Käthe.hex – YKV-PROGRAMMIERHILFE 2");

  ProgramListing opened;
  FakeHost openHost;
  ProgramDocument reader(opened, openHost);
  ASSERT_TRUE(reader.Open(file));
  // Reads the file back through a second document, so the name has to reach the same file when
  // saving and when opening.
  EXPECT_EQ(ViewsOf(opened).lines, listing.ListingLines());
  EXPECT_EQ(openHost.calls, Calls{"caption [Übung für Käthe.hex – YKV-PROGRAMMIERHILFE 2]"});
}

}  // namespace
}  // namespace opgrid::editor
