// SPDX-License-Identifier: MIT
// End to end on Linux: a program composed and saved in the window, the
// window closed, and the real opgrid started with the file on its command
// line (offscreen) shows the same three views, byte for byte. What the
// started program shows is read from inside it by views_probe. Also the
// command lines that the program refuses.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QtTest>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../../editor/tests/test_folder.h"
#include "../../tests/recording_device.h"
#include "../../tests/renderer_driver.h"
#include "commandline/command_line.h"
#include "qt_application.h"
#include "window/qt/controls.h"
#include "window/qt/qt_window.h"
#include "window/qt/toolkit.h"

extern char **environ;

namespace {

using opgrid::editor::testing::ReadFile;
using opgrid::editor::testing::TestFolder;
using opgrid::window::Command;
using Lines = std::vector<std::string>;

[[maybe_unused]] ::testing::Environment *const kApplication =
    ::testing::AddGlobalTestEnvironment(new window_test::QtApplication);

struct ProgramRun {
  int status = -1;  // the exit status, or -1 when it did not end by itself
  std::string errors;
};

// The real opgrid with `arguments`, offscreen, with the probe loaded when
// `probeOut` is given; ended after 30 s at the latest.
ProgramRun RunOpgrid(const std::vector<std::string> &arguments, const std::string &probeOut, const TestFolder &folder) {
  std::vector<std::string> words{OPGRID_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment;
  for (char **variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    if (entry.rfind("LD_PRELOAD=", 0) == 0 || entry.rfind("ASAN_OPTIONS=", 0) == 0 ||
        entry.rfind("LD_LIBRARY_PATH=", 0) == 0)
      continue;
    environment.push_back(entry);
  }
  environment.push_back("QT_QPA_PLATFORM=offscreen");
  // Closing the window closes the port through lineio; the sanitizer's
  // dlopen does not search the program's run path.
  environment.push_back("LD_LIBRARY_PATH=" OPGRID_LINEIO_DIR);
  // The probe is loaded ahead of the sanitizer's runtime in the sanitizer build.
  environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
  if (!probeOut.empty()) {
    environment.push_back("LD_PRELOAD=" OPGRID_VIEWS_PROBE);
    environment.push_back("OPGRID_VIEWS_OUT=" + probeOut);
  }
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char *> envp;
  for (std::string &entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const std::string errorsFile = (folder / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = -1;
  ProgramRun run;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    ADD_FAILURE() << "could not start " << argv[0];
    return run;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  for (int waited = 0; waited < 3000; ++waited) {
    if (waitpid(child, &status, WNOHANG) == child) {
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      run.errors = ReadFile(errorsFile);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  ADD_FAILURE() << "opgrid did not end within 30 s; it wrote: " << ReadFile(errorsFile);
  return run;
}

std::string Escaped(std::string text) {
  std::string escaped;
  for (const char character : text) {
    if (character == '\r') {
      escaped += "\\r";
    } else if (character == '\n') {
      escaped += "\\n";
    } else {
      escaped += character;
    }
  }
  return escaped;
}

TEST(ProgramFileEndToEnd, OpgridStartedWithASavedProgramShowsItsViewsByteForByte) {
  const TestFolder folder;
  const auto file = folder / "über drei.hex";
  Lines expected;
  {
    window_test::ScriptedDialogs dialogs;
    opgrid::window::QtWindow window([](opgrid::devicelink::WakeUp wake) {
      return std::make_unique<window_test::RecordingDevice>(std::move(wake));
    });
    window.Logic().SetFileDialogs(&dialogs);
    opgrid::window::Form1 &form = window.Window();
    form.show();
    for (const char *button : {"Grid11", "Command195", "Grid10", "GridDC", "Grid2A", "Grid10", "Command195",
                               "Command115", "GridE0"}) {
      form.Perform(opgrid::window::ClickAction(button));
    }
    dialogs.saveNames.push_back(file);
    form.Perform({Command::SaveProgram});
    ASSERT_TRUE(std::filesystem::exists(file));
    expected.push_back("caption=über drei.hex – YKV-PROGRAMMIERHILFE 2");
    for (const char *name : {"List1", "List2"}) {
      auto *list = form.findChild<opgrid::window::LineList *>(QString::fromLatin1(name));
      for (int row = 0; row < list->count(); ++row) expected.push_back(std::string(name) + "=" + list->LineAt(row).toStdString());
      // Opened, the last line is selected, as after clicking the same buttons.
      expected.push_back(std::string(name) + ".selected=" +
                         std::to_string(std::string(name) == "List1" ? list->count() - 1 : -1));
    }
    auto *text = form.findChild<QPlainTextEdit *>(QStringLiteral("Text3"));
    expected.push_back("Text3=" + Escaped(text->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString()));
    form.Perform({Command::ShowListingTextView});
    expected.push_back("Text3.shown=" +
                       Escaped(text->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString()));
    form.close();  // saved, unchanged: no question
    // The port is closed at once by the stand-in: then the window goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 5000));
  }
  const std::string out = (folder / "views.txt").string();
  const ProgramRun run = RunOpgrid({file.string()}, out, folder);
  EXPECT_EQ(run.status, 0) << run.errors;
  std::ifstream views(out);
  Lines shown;
  for (std::string line; std::getline(views, line);) shown.push_back(line);
  EXPECT_EQ(shown, expected);
}

TEST(ProgramFileEndToEnd, ACommandLineWithMoreThanOneFileOrAnOptionIsRefused) {
  const TestFolder folder;
  for (const std::vector<std::string> &arguments :
       {std::vector<std::string>{"a.hex", "b.hex"}, {"-platform", "xcb"}, {"--help"}, {"--", "a.hex", "b.hex"}}) {
    SCOPED_TRACE(arguments.front());
    const ProgramRun run = RunOpgrid(arguments, "", folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, opgrid::commandline::UsageText() + "\n");
  }
}

}  // namespace
