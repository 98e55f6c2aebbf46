// SPDX-License-Identifier: MIT
// bench_window: figures for the window, headless (QT_QPA_PLATFORM=offscreen
// unless set otherwise). Prints
//  - the time from the start of a process to its first shown window,
//  - the cost of one click on an instruction button (the append, the list
//    rows, the selection, scrolling and the repaint) at 0, 100, 10,000 and
//    32,000 instructions (from 100 on every click also scrolls the list and
//    repaints all its visible rows),
//  - the cost of choosing "Text des Listings" at 32,767 instructions,
//  - opening a program file of 32,767 bytes (the lists rebuilt and shown),
//    and one click and one "Zeile löschen" with a file of 32,000 bytes open
//    (each compares the program with the file's bytes for the caption).
//  - with the real lineio on a pseudo-terminal as COM1: a transfer of the
//    byte 16 started from the window (7800 ms by the press timings), its
//    measured length against that, and the window thread's longest gap
//    between two processed events meanwhile (a 1 ms timer ticks on the
//    window thread; the gap is the longest time between two of its ticks).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/instruction_catalogue.h"
#include "editor/intel_hex.h"
#include "editor/program_listing.h"
#include "window/qt/qt_window.h"
#include "window/qt/toolkit.h"
#ifdef OPGRID_BENCH_REAL_LINEIO
#include "pty_port.h"
#endif

// Drives the window the way a user would and runs the event loop inside the timed span, so a
// sample includes the repaint that an action causes. Start-up is timed in child processes: the
// binary spawns itself with a flag and reads the child's own figure through a pipe. The other
// measurements share one window in the parent, so their order matters: each takes over the program
// the one before it left, unless it clears it first. Samples go through Summarise, which makes the
// printed figures.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Counting in double keeps the fraction that a cast to whole milliseconds would drop: 1,500
// microseconds give 1.5.
double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
  double median;
  double mean;
  double max;
};

// Needs at least one sample, since an empty vector has no middle or last element. Sorting works on
// the by-value copy. With an even count the median is the upper of the two middle values: 300
// samples give index 150, 7 give index 3.
Figures Summarise(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  double sum = 0;
  for (double s : samples) sum += s;
  return {samples[samples.size() / 2], sum / double(samples.size()), samples.back()};
}

void WaitUntilShown(QWidget &window) {
  // The native handle is missing until the widget is shown, and exposure is reported later through
  // the event loop, so both are polled while events run. Call this after show().
  while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QApplication::processEvents();
}

// The child: starts the window, says so on stdout, ends.
int StartupChild(int argc, char *argv[]) {
  // Taken after the process has been loaded, so the parent's figure is larger by process creation,
  // loading and the trip through the pipe.
  const Clock::time_point start = Clock::now();
  QApplication app(argc, argv);
  opgrid::window::PrepareToolkit();
  opgrid::window::QtWindow window;
  window.Window().show();
  WaitUntilShown(window.Window());
  std::printf("%.3f\n", Milliseconds(Clock::now() - start));
  // Stdout is a pipe here and so fully buffered. Without the flush the line would leave at exit,
  // and the parent's time would include taking the window down.
  std::fflush(stdout);
  return 0;
}

// A run gives two times, the parent's and the child's own. A child that prints nothing is left out
// of both vectors, so the two stay paired.
void MeasureStartup(const char *self) {
  std::vector<double> outside;
  std::vector<double> inside;
  for (int run = 0; run < 7; ++run) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    char childFlag[] = "--startup-child";
    char *childArgv[] = {const_cast<char *>(self), childFlag, nullptr};
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, childArgv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copy of the write end. End of file comes when the last writer
    // closes, so otherwise the read below would wait for ever on a child that ended without
    // printing.
    close(pipeFds[1]);
    if (spawned != 0) {
      close(pipeFds[0]);
      std::fprintf(stderr, "cannot start %s\n", self);
      return;
    }
    std::string line;
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
    // Stopped at the child's newline and before waitpid, so the child's shutdown is not counted.
    const double elapsed = Milliseconds(Clock::now() - start);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (line.empty()) continue;
    outside.push_back(elapsed);
    inside.push_back(std::atof(line.c_str()));
  }
  if (outside.empty()) return;
  const Figures process = Summarise(outside);
  const Figures main = Summarise(inside);
  std::printf("start to first shown window: %.1f ms median (%.1f max) from process start; %.1f ms of it from main()\n",
              process.median, process.max, main.median);
}

using opgrid::window::Command;

// Brings the program to the wanted length, then times 300 clicks. The instruction a click adds is
// deleted again outside the timed span, so all samples of a size start from the same length.
void MeasureClicks(opgrid::window::QtWindow &window) {
  const opgrid::editor::ProgramListing &listing = window.Listing();
  opgrid::window::Form1 &form = window.Window();
  auto *button = form.findChild<QPushButton *>(QStringLiteral("Grid21"));  // "2 ms"
  const opgrid::editor::CatalogueEntry &entry = *opgrid::editor::FindCatalogueEntry(2, 1);
  for (const int size : {0, 100, 10000, 32000}) {
    while (listing.AddressCounter() > size) form.Perform({Command::DeleteLastInstruction});
    while (listing.AddressCounter() < size) form.Perform({Command::AppendInstruction, &entry});
    // Drains the events left by the filling, which would otherwise fall into the first sample.
    QApplication::processEvents();
    std::vector<double> samples;
    for (int i = 0; i < 300; ++i) {
      const Clock::time_point start = Clock::now();
      button->click();
      QApplication::processEvents();  // the repaint of the list and its scroll bar
      samples.push_back(Milliseconds(Clock::now() - start));
      form.Perform({Command::DeleteLastInstruction});
      QApplication::processEvents();
    }
    const Figures f = Summarise(samples);
    std::printf("one instruction click at %5d instructions: %.3f ms median, %.3f ms mean, %.3f ms max\n", size,
                f.median, f.mean, f.max);
  }
}

// Tops up the program that is there instead of starting afresh: after MeasureClicks, which ends at
// 32,000 instructions, it appends 767 to reach 32,767.
void MeasureListingText(opgrid::window::QtWindow &window) {
  const opgrid::editor::ProgramListing &listing = window.Listing();
  opgrid::window::Form1 &form = window.Window();
  const opgrid::editor::CatalogueEntry &entry = *opgrid::editor::FindCatalogueEntry(0xD, 0xA);  // the longest line
  while (listing.AddressCounter() < opgrid::editor::kMaxInstructions) form.Perform({Command::AppendInstruction, &entry});
  auto *text = form.findChild<QRadioButton *>(QStringLiteral("Option3"));
  auto *program = form.findChild<QRadioButton *>(QStringLiteral("Option1"));
  QApplication::processEvents();
  std::vector<double> samples;
  for (int i = 0; i < 7; ++i) {
    const Clock::time_point start = Clock::now();
    text->click();
    QApplication::processEvents();
    samples.push_back(Milliseconds(Clock::now() - start));
    // Goes back to the listing untimed, so that the next sample again switches from list to text.
    program->click();
    QApplication::processEvents();
  }
  const Figures f = Summarise(samples);
  std::printf("choosing \"Text des Listings\" at %d instructions: %.1f ms median, %.1f ms max\n",
              listing.AddressCounter(), f.median, f.max);
}

// The temporary stream closes at the end of its statement, so the file is complete when the path
// is returned. A file already there under that name is overwritten; the caller removes it.
std::filesystem::path WriteProgramFile(const char *name, std::size_t bytes) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / name;
  const std::vector<std::uint8_t> program(bytes, 0xDA);  // "Call 0A", the longest line
  std::ofstream(file, std::ios::binary) << opgrid::editor::WriteIntelHex(program);
  return file;
}

void MeasureOpen(opgrid::window::QtWindow &window) {
  opgrid::window::Form1 &form = window.Window();
  const std::filesystem::path file = WriteProgramFile("bench_window_open.hex", opgrid::editor::kMaxInstructions);
  // "Neues Programm" would ask about the unsaved program left by the last
  // measurement; the opened file's program it empties at once.
  while (window.Listing().AddressCounter() > 0) form.Perform({Command::DeleteLastInstruction});
  std::vector<double> samples;
  for (int i = 0; i < 7; ++i) {
    form.Perform({Command::NewProgram});
    QApplication::processEvents();
    const Clock::time_point start = Clock::now();
    form.Perform(opgrid::window::OpenFileAction(file));
    QApplication::processEvents();
    samples.push_back(Milliseconds(Clock::now() - start));
  }
  const Figures f = Summarise(samples);
  std::printf("opening a program file of %d bytes: %.1f ms median, %.1f ms max (%d instructions shown)\n",
              opgrid::editor::kMaxInstructions, f.median, f.max, window.Listing().AddressCounter());

  const std::filesystem::path open = WriteProgramFile("bench_window_32000.hex", 32000);
  form.Perform(opgrid::window::OpenFileAction(open));
  auto *button = form.findChild<QPushButton *>(QStringLiteral("Grid21"));
  auto *remove = form.findChild<QPushButton *>(QStringLiteral("Command115"));
  std::vector<double> clicks;
  std::vector<double> deletes;
  for (int i = 0; i < 300; ++i) {
    Clock::time_point start = Clock::now();
    button->click();
    QApplication::processEvents();
    clicks.push_back(Milliseconds(Clock::now() - start));
    start = Clock::now();
    remove->click();
    QApplication::processEvents();
    deletes.push_back(Milliseconds(Clock::now() - start));
  }
  const Figures c = Summarise(clicks);
  const Figures d = Summarise(deletes);
  std::printf("with a file of 32000 bytes open: one click %.3f ms median (%.3f max), one delete back to the file's "
              "bytes %.3f ms median (%.3f max)\n",
              c.median, c.max, d.median, d.max);
  std::filesystem::remove(file);
  std::filesystem::remove(open);
}
#ifdef OPGRID_BENCH_REAL_LINEIO
void WaitWhileBusy(opgrid::window::QtWindow &window) {
  while (window.Logic().Busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  QApplication::processEvents();
}

void MeasureTransfer(opgrid::window::QtWindow &window) {
  devicelink_test::PtyPort pty;
  devicelink_test::PortMap map;
  map.Map(1, pty.SlavePath());
  setenv("XDG_CONFIG_HOME", map.ConfigHome().c_str(), 1);
  opgrid::window::Form1 &form = window.Window();
  form.Perform({Command::NewProgram});
  form.Perform({Command::AppendInstruction, opgrid::editor::FindCatalogueEntry(1, 0)});  // the byte 16
  form.Perform({Command::OpenPort});
  WaitWhileBusy(window);
  // The outcome is read from the window's own caption once the wait is over. On failure the
  // transfer is skipped and the benchmark still ends with status 0.
  if (form.findChild<QLabel *>(QStringLiteral("Label11"))->text() != QStringLiteral("geöffnet")) {
    std::printf("transfer: the pseudo-terminal could not be opened as COM1\n");
    return;
  }
  // The nibbles of 16 are 1 and 0, giving 600 * 1 = 600 ms; 3600 for the byte and 3600 for the
  // closing 0 bring the sum to 7800 ms.
  const double formulaMs = 600.0 * (1 + 0) + 3600 + 3600;  // the byte 16 and the closing 0
  for (int run = 0; run < 2; ++run) {
    double longestGapMs = 0;
    long ticks = 0;
    Clock::time_point lastTick = Clock::now();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    // Runs on this thread when the event loop gets to it, so whatever holds the thread shows up as
    // a gap: ticks at 5, 6 and 14 ms give a longest gap of 8. The ticker is declared after the
    // variables captured here and so is destroyed before them.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const Clock::time_point now = Clock::now();
      longestGapMs = std::max(longestGapMs, Milliseconds(now - lastTick));
      lastTick = now;
      ++ticks;
    });
    ticker.start();
    const Clock::time_point start = Clock::now();
    lastTick = start;
    form.Perform({Command::TransferProgram});
    WaitWhileBusy(window);
    const double elapsedMs = Milliseconds(Clock::now() - start);
    ticker.stop();
    std::printf("transfer of the byte 16 from the window: %.3f ms against %.0f ms by the press timings, ratio %.6f; "
                "window thread's longest gap between two processed events %.2f ms (%ld ticks of a 1 ms timer)\n",
                elapsedMs, formulaMs, elapsedMs / formulaMs, longestGapMs, ticks);
  }
  form.Perform({Command::ClosePort});
  WaitWhileBusy(window);
}
#endif

}  // namespace

int main(int argc, char *argv[]) {
  // The last argument keeps a platform that is already set. This has to come before QApplication
  // reads the variable; spawned children inherit it through environ.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc == 2 && std::strcmp(argv[1], "--startup-child") == 0) return StartupChild(argc, argv);

  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  // readlink writes no terminator, hence the spare byte in its size argument. If it fails,
  // start-up is not measured and the rest still runs.
  if (length > 0) {
    self[length] = '\0';
    MeasureStartup(self);
  }

  QApplication app(argc, argv);
  opgrid::window::PrepareToolkit();
  opgrid::window::QtWindow window;
  window.Window().show();
  WaitUntilShown(window.Window());
  MeasureClicks(window);
  MeasureListingText(window);
  MeasureOpen(window);
#ifdef OPGRID_BENCH_REAL_LINEIO
  MeasureTransfer(window);
#endif
  return 0;
}
