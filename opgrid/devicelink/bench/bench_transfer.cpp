// SPDX-License-Identifier: MIT
// The measured duration of a program transfer with the real lineio on a
// pseudo-terminal, against its length by the press timings: a byte v takes
// 600 (v / 16 + v % 16) + 3600 ms and the closing byte 0 another 3600 ms, so
// the single byte 16 takes 7800 ms. The transfer runs on the device link's
// device thread while this thread takes its reports, as the window does; the
// work between two waits is a few line calls and a progress report, so the
// ratio should stay at or below 1.0002. Run it from the build
// tree: it finds liblineio.so through its RUNPATH.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <link.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "devicelink/device_panel.h"
#include "pty_port.h"
#include "report_window.h"

namespace {

double FormulaMs(const std::vector<int> &bytes) {
  double ms = 3600;  // the closing byte 0
  for (int v : bytes) ms += 600.0 * (v / 16 + (v & 15)) + 3600;
  return ms;
}

void TransferProgram(benchmark::State &state, const char *label, std::vector<int> bytes) {
  devicelink_test::PtyPort pty;
  devicelink_test::PortMap map;
  map.Map(1, pty.SlavePath());
  setenv("XDG_CONFIG_HOME", map.ConfigHome().c_str(), 1);

  std::vector<fake_lineio::Call> reports;
  devicelink_test::ReportWindow view{&reports};
  const std::vector<std::uint8_t> program(bytes.begin(), bytes.end());
  auto link = opgrid::devicelink::StartDeviceLink(view.WakeUp());
  view.Do(*link, [&] { link->OpenPort("1"); });
  view.Do(*link, [&] { link->CalibrateClock(); });  // the library's clock
  for (const std::string &missing : view.missing) std::fprintf(stderr, "message: %s\n", missing.c_str());
  if (reports.empty() || reports.front().Text() != "Opened=1") {
    state.SkipWithError("the pty could not be opened as COM1");
    return;
  }
  void *library = dlopen("liblineio.so.1", RTLD_NOW | RTLD_NOLOAD);
  link_map *loaded = nullptr;
  if (library != nullptr && dlinfo(library, RTLD_DI_LINKMAP, &loaded) == 0 && loaded != nullptr) {
    std::fprintf(stderr, "lineio: %s\n", loaded->l_name);
  }

  const double formulaMs = FormulaMs(bytes);
  double worstRatio = 0;
  double totalMs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    view.Do(*link, [&] { link->TransferProgram(program); });
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count() / 1000.0);
    totalMs += elapsed.count();
    worstRatio = std::max(worstRatio, elapsed.count() / formulaMs);
  }
  view.Do(*link, [&] { link->ClosePort(); });
  if (library != nullptr) dlclose(library);
  std::fprintf(stderr, "%s: formula %.1f ms, measured mean %.3f ms over %lld runs, worst ratio %.6f\n",
               label, formulaMs, totalMs / static_cast<double>(state.iterations()),
               static_cast<long long>(state.iterations()), worstRatio);
  state.counters["formula_ms"] = formulaMs;
  state.counters["mean_ms"] = totalMs / static_cast<double>(state.iterations());
  state.counters["worst_ratio"] = worstRatio;
}

}  // namespace

BENCHMARK_CAPTURE(TransferProgram, single_byte_16, "single byte 16", std::vector<int>{16})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TransferProgram, empty_program, "empty program", std::vector<int>{})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
