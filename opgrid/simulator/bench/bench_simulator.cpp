// SPDX-License-Identifier: MIT
// Figures for the simulation: instructions per second of the simulated board,
// the cost of one window tick at "so schnell wie möglich" (the most work a
// tick does, which must leave the window alive), and one --simulate run of
// the blinker over its default 10 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "editor/intel_hex.h"
#include "simulator/simulate_command.h"
#include "simulator/simulation_logic.h"
#include "simulator/simulator.h"

namespace {

using opgrid::simulator::Simulator;

// A = 15, C = 15, then 16 times A + 1, Port = A, C loop; a 1 ms wait and
// back to the start: about 52 instructions a board millisecond, all kinds
// of work mixed.
const std::vector<std::uint8_t> kBusyLoop{0x4F, 0x52, 0x71, 0x54, 0xA2, 0x20, 0x36};

void BM_Instructions(benchmark::State &state) {
  Simulator board(kBusyLoop);
  std::int64_t instructions = 0;
  for (auto _ : state) {
    instructions += board.RunUntil(board.TimeMs() + 1000).instructions;
  }
  state.SetItemsProcessed(instructions);
}
BENCHMARK(BM_Instructions)->Unit(benchmark::kMicrosecond);

void BM_FastestTick(benchmark::State &state) {
  opgrid::simulator::SimulationLogic logic(kBusyLoop);
  logic.Perform({opgrid::simulator::Command::SpeedFastest});
  logic.Perform({opgrid::simulator::Command::Start});
  for (auto _ : state) {
    benchmark::DoNotOptimize(logic.Tick(std::chrono::milliseconds(20)));
  }
  state.SetItemsProcessed(state.iterations() * opgrid::simulator::kInstructionsPerTick);
}
BENCHMARK(BM_FastestTick)->Unit(benchmark::kMillisecond);

void BM_SimulateBlinker(benchmark::State &state) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("opgrid-bench-blinker-" + std::to_string(getpid()) + ".hex");
  {
    std::ofstream out(file, std::ios::binary);
    out << opgrid::editor::WriteIntelHex(std::vector<std::uint8_t>{0x11, 0x28, 0x10, 0x28, 0x34});
  }
  const std::vector<std::string> arguments{file.string()};
  for (auto _ : state) {
    std::ostringstream out;
    std::ostringstream err;
    benchmark::DoNotOptimize(opgrid::simulator::RunSimulateCommand(arguments, out, err));
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_SimulateBlinker)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
