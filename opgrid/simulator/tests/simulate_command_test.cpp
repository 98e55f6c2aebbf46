// SPDX-License-Identifier: MIT
// The --simulate command line over real program files in a temporary folder.
#include "simulator/simulate_command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "editor/intel_hex.h"
#include "editor/tests/test_folder.h"

namespace opgrid::simulator {
namespace {

using Bytes = std::vector<std::uint8_t>;
using editor::testing::TestFolder;

struct Result {
  int status;
  std::string out;
  std::string err;
};

Result Simulate(std::vector<std::string> arguments) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunSimulateCommand(arguments, out, err);
  return {status, out.str(), err.str()};
}

// Writes `program` as a program file and runs it with `options`.
Result SimulateProgram(const TestFolder &folder, const Bytes &program, std::vector<std::string> options) {
  const std::filesystem::path file = folder / "program.hex";
  editor::testing::WriteFile(file, editor::WriteIntelHex(program));
  const std::u8string name = file.u8string();
  options.insert(options.begin(), std::string(name.begin(), name.end()));
  return Simulate(std::move(options));
}

const std::string kNoWait =
    "Keine Wartezeit in 100000 Befehlen – läuft das Programm in einer Schleife ohne Wait?";

TEST(SimulateCommand, ProgramsOverBoardTime) {
  struct Row {
    const char *name;
    Bytes program;
    std::vector<std::string> options;
    std::string trace;
    int status = 0;
  };
  Bytes waitsUpTo1C(0x1C, 0x20);  // 28 waits of 1 ms, then the erased cell 1C
  const Row rows[] = {
      {"blinker", {0x11, 0x28, 0x10, 0x28, 0x34}, {"--ms", "2000"},
       "0\tPort=1\n500\tPort=0\n1000\tPort=1\n1500\tPort=0\n"},
      // C = 3: A = C, Port = A, 500 ms, C mal 2 back to A = C while C > 0,
      // then Port = F and a wait for ever.
      {"counter loop with C", {0x43, 0x52, 0x62, 0x54, 0x28, 0xA2, 0x1F, 0x2F, 0x31}, {},
       "0\tPort=3\n500\tPort=2\n1000\tPort=1\n1500\tPort=0\n2000\tPort=F\n"},
      // A = Din, Port = A, A = AD1, PWM = A, A = AD2, PWM2 = A, 100 ms, from the top.
      {"inputs into the outputs", {0x64, 0x54, 0x69, 0x59, 0x6A, 0x5A, 0x26, 0x37},
       {"--din", "c", "--ad1", "7", "--ad2", "15", "--ms", "1000"}, "0\tPort=C\n0\tPWM=7\n0\tPWM2=15\n"},
      {"loop without a wait", {0x11, 0x30}, {}, "0\tPort=1\n0\tHalt: " + kNoWait + "\n"},
      {"running into the erased rest", waitsUpTo1C, {}, "28\tHalt: An Adresse 1C steht FF, kein Befehl des Boards\n",
       1},
      {"the FF instruction", {0x11, 0xFF, 0xFF}, {}, "0\tPort=1\n0\tHalt: An Adresse 1 steht FF, kein Befehl des Boards\n",
       1},
      // Port = 1, 500 ms, A = 6, B = A, A/B, A = 0, B = A, A/B.
      {"division by 0", {0x11, 0x28, 0x46, 0x51, 0x76, 0x40, 0x51, 0x76}, {},
       "0\tPort=1\n500\tHalt: Division durch 0 an Adresse 7\n"},
      {"nothing at the end of the time itself", {0x28, 0x11, 0x2F}, {"--ms", "500"}, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TestFolder folder;
    const Result result = SimulateProgram(folder, row.program, row.options);
    EXPECT_EQ(result.out, row.trace);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, row.status);
  }
}

TEST(SimulateCommand, TheBlinkerForTheDefaultTenSeconds) {
  TestFolder folder;
  const Result result = SimulateProgram(folder, {0x11, 0x28, 0x10, 0x28, 0x34}, {});
  std::string expected;
  for (int ms = 0; ms < 10000; ms += 500) expected += std::to_string(ms) + "\tPort=" + (ms % 1000 ? "0" : "1") + "\n";
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.status, 0);
}

// Where the trace cannot be written (a full disk, a closed pipe), the run
// is no result: status 2, not the 0 of a run that ended well.
TEST(SimulateCommand, ATraceThatCannotBeWrittenEndsWithStatusTwo) {
  struct FullDisk : std::streambuf {
    int overflow(int) override { return traits_type::eof(); }
  } full;
  TestFolder folder;
  const std::filesystem::path file = folder / "program.hex";
  const Bytes blinker = {0x11, 0x28, 0x10, 0x28, 0x34};
  editor::testing::WriteFile(file, editor::WriteIntelHex(blinker));
  const std::u8string name = file.u8string();
  const std::vector<std::string> arguments = {std::string(name.begin(), name.end()), "--ms", "2000"};
  std::ostream out(&full);
  std::ostringstream err;
  EXPECT_EQ(RunSimulateCommand(arguments, out, err), 2);
  std::ostringstream written;
  EXPECT_EQ(RunSimulateCommand(arguments, written, err), 0);
  EXPECT_EQ(written.str(), "0\tPort=1\n500\tPort=0\n1000\tPort=1\n1500\tPort=0\n");
}

TEST(SimulateCommand, AProgramLongerThanTheBoardRunsItsFirst256BytesWithANote) {
  TestFolder folder;
  Bytes program(300, 0x20);
  program[255] = 0x11;  // the last byte the board holds
  const Result result = SimulateProgram(folder, program, {"--ms", "600"});
  EXPECT_EQ(result.out, "255\tPort=1\n");
  EXPECT_EQ(result.err, "Hinweis: Das Programm hat 300 Bytes, das Board fasst 256: simuliert werden die ersten 256.\n");
  EXPECT_EQ(result.status, 0);
}

TEST(SimulateCommand, AFileThatCannotBeReadGetsTheOpensMessageButAnyByteIsRead) {
  TestFolder folder;
  const std::filesystem::path bad = folder / "bad.hex";
  editor::testing::WriteFile(bad, ":0100000011EF\r\n:00000001FF\r\n");
  const std::filesystem::path notAnInstruction = folder / "zero.hex";
  editor::testing::WriteFile(notAnInstruction, editor::WriteIntelHex(Bytes{0x11, 0x00}));
  const auto name = [](const std::filesystem::path &file) {
    const std::u8string text = file.u8string();
    return std::string(text.begin(), text.end());
  };

  Result result = Simulate({name(bad)});
  EXPECT_EQ(result.err, "Die Datei „bad.hex“ hat in Zeile 1 eine falsche Prüfsumme.\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");

  // A byte that no button makes is read all the same, as the board's memory
  // would hold it, and stops the run where it is reached.
  result = Simulate({name(notAnInstruction)});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "0\tPort=1\n0\tHalt: An Adresse 1 steht 00, kein Befehl des Boards\n");
  EXPECT_EQ(result.status, 1);

  result = Simulate({name(folder / "missing.hex"), "--ms", "5"});
  EXPECT_TRUE(result.err.starts_with("Die Datei „missing.hex“ kann nicht gelesen werden: ")) << result.err;
  EXPECT_TRUE(result.err.ends_with(".\n")) << result.err;
  EXPECT_EQ(result.status, 2);
}

TEST(SimulateCommand, OptionWordsThatAreOffGetOneLineAndStatusTwo) {
  struct Row {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Row rows[] = {
      {{}, "Aufruf: opgrid --simulate PROGRAMM.hex [--ms N] [--din HEX] [--ad1 N] [--ad2 N]"},
      {{"--ms", "100"}, "Aufruf: opgrid --simulate PROGRAMM.hex [--ms N] [--din HEX] [--ad1 N] [--ad2 N]"},
      {{"a.hex", "b.hex"}, "Nur eine Programmdatei, nicht „a.hex“ und „b.hex“."},
      {{"a.hex", "--speed", "3"}, "Unbekannte Option „--speed“; erlaubt sind --ms, --din, --ad1 und --ad2."},
      {{"a.hex", "--ms"}, "Nach --ms fehlt der Wert."},
      {{"a.hex", "--ad2"}, "Nach --ad2 fehlt der Wert."},
      {{"a.hex", "--ms", "abc"}, "--ms braucht eine ganze Zahl von 1 bis 2147483647, nicht „abc“."},
      {{"a.hex", "--ms", "0"}, "--ms braucht eine ganze Zahl von 1 bis 2147483647, nicht „0“."},
      {{"a.hex", "--ms", "-5"}, "--ms braucht eine ganze Zahl von 1 bis 2147483647, nicht „-5“."},
      {{"a.hex", "--ms", "2147483648"}, "--ms braucht eine ganze Zahl von 1 bis 2147483647, nicht „2147483648“."},
      {{"a.hex", "--ms", "12x"}, "--ms braucht eine ganze Zahl von 1 bis 2147483647, nicht „12x“."},
      {{"a.hex", "--ms", "5", "--ms", "6"}, "--ms ist mehrfach angegeben."},
      {{"a.hex", "--din", "G"}, "--din braucht eine Hexadezimalziffer von 0 bis F, nicht „G“."},
      {{"a.hex", "--din", "10"}, "--din braucht eine Hexadezimalziffer von 0 bis F, nicht „10“."},
      {{"a.hex", "--ad1", "16"}, "--ad1 braucht eine ganze Zahl von 0 bis 15, nicht „16“."},
      {{"a.hex", "--ad2", " 3"}, "--ad2 braucht eine ganze Zahl von 0 bis 15, nicht „ 3“."},
  };
  for (const Row &row : rows) {
    std::string call;
    for (const std::string &word : row.arguments) call += word + " ";
    SCOPED_TRACE(call);
    const Result result = Simulate(row.arguments);
    EXPECT_EQ(result.err, row.message + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 2);
  }
}

}  // namespace
}  // namespace opgrid::simulator
