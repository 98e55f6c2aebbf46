// Figures for the editor model: appending a full program of 32,767
// instructions (each append must cost the same near the end as at the start)
// and rebuilding the listing text of such a program (linear in its size).
#include <benchmark/benchmark.h>

#include <chrono>
#include <span>
#include <vector>

#include "editor/instruction_catalogue.h"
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

}  // namespace

BENCHMARK_MAIN();
