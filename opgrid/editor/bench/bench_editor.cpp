// SPDX-License-Identifier: MIT
// Figures for the editor model: appending a full program of 32,767
// instructions (each append must cost the same near the end as at the start),
// rebuilding the listing text of such a program (linear in its size), and
// opening a program file of 32,767 bytes (which must take well under a second).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "editor/instruction_catalogue.h"
#include "editor/intel_hex.h"
#include "editor/program_document.h"
#include "editor/program_listing.h"

namespace {

using opgrid::editor::CatalogueEntry;
using opgrid::editor::kMaxInstructions;
using opgrid::editor::ListingObserver;
using opgrid::editor::ProgramListing;
using opgrid::editor::View;

// The shown entries, cycled through so every stretch of a program has the
// same mix of line lengths.
const std::vector<CatalogueEntry> &ShownEntries() {
  static const std::vector<CatalogueEntry> entries = [] {
    std::vector<CatalogueEntry> shown;
    for (const CatalogueEntry &e : opgrid::editor::InstructionCatalogue())
      if (e.shown) shown.push_back(e);
    return shown;
  }();
  return entries;
}

// Stands in for the window: touches what it is told, one change at a time.
class CountingObserver final : public ListingObserver {
 public:
  void LineAppended(int index, const std::string &line, const std::string &byteEntry) override {
    benchmark::DoNotOptimize(index);
    bytes += line.size() + byteEntry.size();
  }
  void LastLineRemoved(int index) override { benchmark::DoNotOptimize(index); }
  void AllLinesRemoved() override {}
  void SelectionChanged(std::optional<int> line) override { benchmark::DoNotOptimize(line); }
  void ListingTextAppended(std::string_view text) override { bytes += text.size(); }
  void ListingTextReplaced(const std::string &text) override { bytes += text.size(); }
  void ViewChanged(View view) override { benchmark::DoNotOptimize(view); }
  std::size_t bytes = 0;
};

void AppendAt(ProgramListing &listing, int address) {
  const auto &entries = ShownEntries();
  const CatalogueEntry &e = entries[static_cast<std::size_t>(address) % entries.size()];
  listing.AppendInstruction(e.value, e.codeText, e.mnemonic, e.echoToListingText);
}

// Appends a whole program and times the first and the last thousand appends
// on their own; the counters give the cost per append of each stretch.
void BM_Append32767Instructions(benchmark::State &state) {
  using Clock = std::chrono::steady_clock;
  constexpr int kStretch = 1000;
  double firstNs = 0;
  double lastNs = 0;
  for (auto _ : state) {
    ProgramListing listing;
    CountingObserver observer;
    listing.SetObserver(&observer);
    const auto t0 = Clock::now();
    for (int a = 0; a < kStretch; ++a) AppendAt(listing, a);
    const auto t1 = Clock::now();
    for (int a = kStretch; a < kMaxInstructions - kStretch; ++a) AppendAt(listing, a);
    const auto t2 = Clock::now();
    for (int a = kMaxInstructions - kStretch; a < kMaxInstructions; ++a) AppendAt(listing, a);
    const auto t3 = Clock::now();
    firstNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    lastNs += std::chrono::duration<double, std::nano>(t3 - t2).count();
    benchmark::DoNotOptimize(observer.bytes);
    if (listing.AddressCounter() != kMaxInstructions) state.SkipWithError("program not full");
    state.PauseTiming();  // destroying 32,767 lines is not part of the appends
    listing = ProgramListing();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations()) * kStretch;
  state.counters["ns_per_append_first_1000"] = firstNs / n;
  state.counters["ns_per_append_last_1000"] = lastNs / n;
  state.counters["last_to_first"] = lastNs / firstNs;
  state.SetItemsProcessed(state.iterations() * kMaxInstructions);
}
BENCHMARK(BM_Append32767Instructions)->Unit(benchmark::kMillisecond);

// Rebuilding the text for programs of growing size: the time per line stays
// flat when the rebuild is linear.
void BM_RebuildListingText(benchmark::State &state) {
  const int lines = static_cast<int>(state.range(0));
  ProgramListing listing;
  for (int a = 0; a < lines; ++a) AppendAt(listing, a);
  CountingObserver observer;
  listing.SetObserver(&observer);
  for (auto _ : state) {
    listing.RebuildListingText();
    benchmark::DoNotOptimize(listing.ListingText().data());
  }
  state.counters["text_bytes"] = static_cast<double>(listing.ListingText().size());
  state.counters["ns_per_line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_RebuildListingText)->Arg(1024)->Arg(8192)->Arg(kMaxInstructions)->Unit(benchmark::kMillisecond);

// Stands in for the window's dialogs; none is expected while opening.
class QuietHost final : public opgrid::editor::DocumentHost {
 public:
  SaveAnswer AskSaveChanges(std::string_view) override { return SaveAnswer::Cancel; }
  std::optional<std::filesystem::path> AskOpenFileName() override { return std::nullopt; }
  std::optional<std::filesystem::path> AskSaveFileName(const opgrid::editor::FileType &,
                                                       const std::filesystem::path &) override {
    return std::nullopt;
  }
  void ShowMessage(std::string_view) override { ++messages; }
  void ShowCaption(std::string_view) override {}
  int messages = 0;
};

// Opening a file of 32,767 bytes: reading it, checking every record and byte,
// and rebuilding the program through the model's appends, with an observer
// that stands in for the window. The program being replaced is full too.
void BM_OpenFullProgramFile(benchmark::State &state) {
  ProgramListing source;
  for (int a = 0; a < kMaxInstructions; ++a) AppendAt(source, a);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("opgrid-bench-" + std::to_string(::getpid()) + ".hex");
  const std::string text = opgrid::editor::WriteIntelHex(source.Bytes());
  std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));

  ProgramListing listing;
  for (int a = 0; a < kMaxInstructions; ++a) AppendAt(listing, a + 1);
  CountingObserver observer;
  listing.SetObserver(&observer);
  QuietHost host;
  opgrid::editor::ProgramDocument document(listing, host);
  for (auto _ : state) {
    if (!document.Open(file) || listing.AddressCounter() != kMaxInstructions) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(observer.bytes);
  }
  std::filesystem::remove(file);
  state.counters["file_bytes"] = static_cast<double>(text.size());
  state.counters["messages"] = host.messages;
  state.SetItemsProcessed(state.iterations() * kMaxInstructions);
}
BENCHMARK(BM_OpenFullProgramFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
