// SPDX-License-Identifier: MIT
// What needs no library: the device thread, the decoder the transfer tests
// rely on, and what the device link does when lineio or one of its routines
// cannot be found.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devicelink/device_link.h"
#include "devicelink/device_thread.h"
#include "test_support.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- The device thread -----------------------------------------------------------

// Stopping waits for the running job and drops those queued behind it: no
// job runs once the thread has been asked to stop.
TEST(DeviceThread, StoppingWaitsForTheRunningJobAndDropsTheQueuedOnes) {
  std::mutex mutex;
  std::condition_variable changed;
  bool running = false;
  bool released = false;
  std::vector<std::string> ran;
  opgrid::devicelink::DeviceThread thread;
  ASSERT_TRUE(thread.Run([&] {
    std::unique_lock lock(mutex);
    running = true;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
    ran.push_back("running");
  }));
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return running; });
  }
  ASSERT_TRUE(thread.Run([&] { ran.push_back("queued"); }));
  std::thread stopper([&] { thread.Stop(); });
  // Once the stop has begun nothing more is taken, and what is offered until
  // then is queued and dropped as well.
  while (thread.Run([&] { ran.push_back("offered"); })) std::this_thread::yield();
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();
  stopper.join();
  EXPECT_EQ(ran, std::vector<std::string>{"running"});
}

// ---- The decoder the transfer tests rely on ----------------------------------

// A record from call texts such as "DTR(1)", "CTS" or "Outputs=0".
std::vector<fake_lineio::Call> Record(const std::vector<std::vector<std::string>> &parts) {
  std::vector<fake_lineio::Call> calls;
  for (const auto &part : parts) {
    for (const auto &text : part) {
      // "DELAY(300)" has its bracket at 5 and ten characters, so the argument is substr(6, 3),
      // "300". For "CTS" or "Label21=0" find gives npos: the whole text becomes the routine and
      // the argument keeps its default.
      const auto open = text.find('(');
      fake_lineio::Call call;
      call.routine = text.substr(0, open);
      if (open != std::string::npos) call.argument = text.substr(open + 1, text.size() - open - 2);
      calls.push_back(call);
    }
  }
  return calls;
}

// Repeats the whole sequence n times in order, so Times(5, kS1) is five complete presses of four
// calls each; n of 0 gives an empty part.
std::vector<std::string> Times(int n, const std::vector<std::string> &calls) {
  std::vector<std::string> all;
  for (int i = 0; i < n; ++i) all.insert(all.end(), calls.begin(), calls.end());
  return all;
}

// One S1 press takes 600 ms and one S2 press 1200 ms, counting hold and release. The planned times
// in the ProgressPlan tests add up from these same waits.
const std::vector<std::string> kS1 = {"DTR(1)", "DELAY(300)", "DTR(0)", "DELAY(300)"};
const std::vector<std::string> kS2 = {"RTS(1)", "DELAY(600)", "RTS(0)", "DELAY(600)"};
const std::vector<std::string> kReadBack = {"CTS", "DSR", "RI", "DCD"};

TEST(DecodeTransfer, TurnsThePressesBackIntoBytes) {
  const auto decoded = devicelink_test::DecodeTransfer(
      Record({Times(5, kS1), kS2, Times(11, kS1), kS2, Times(16, kS1), kS2, Times(1, kS1), kS2, kReadBack,
              {"Outputs=0"}}));
  EXPECT_EQ(decoded.error, "");
  EXPECT_THAT(decoded.bytes, ElementsAre(0x4A, 0xF0));
}

struct MalformedCase {
  const char *name;
  std::vector<std::vector<std::string>> record;
};

class DecodeTransferRejects : public ::testing::TestWithParam<MalformedCase> {};

// Only the presence of an error is checked, not its wording, so a case also passes when the
// decoder objects to something other than what its name says. Keep the rest of each record well
// formed.
TEST_P(DecodeTransferRejects, AWireThatIsNoTransfer) {
  EXPECT_NE(devicelink_test::DecodeTransfer(Record(GetParam().record)).error, "");
}

INSTANTIATE_TEST_SUITE_P(
    Records, DecodeTransferRejects,
    ::testing::Values(
        MalformedCase{"S2WithoutS1", {kS2, kS1, kS2, kReadBack}},
        MalformedCase{"SeventeenS1", {Times(17, kS1), kS2, kS1, kS2, kReadBack}},
        MalformedCase{"ShortS1Hold", {{"DTR(1)", "DELAY(299)", "DTR(0)", "DELAY(300)"}, kS2, kS1, kS2, kReadBack}},
        MalformedCase{"ShortS2Release", {kS1, {"RTS(1)", "DELAY(600)", "RTS(0)", "DELAY(500)"}, kS1, kS2, kReadBack}},
        MalformedCase{"WaitBetweenBytes", {kS1, kS2, kS1, kS2, {"DELAY(100)"}, kS1, kS2, kS1, kS2, kReadBack}},
        MalformedCase{"OtherLine", {kS1, kS2, {"TXD(1)"}, kS1, kS2, kReadBack}},
        MalformedCase{"HalfAByte", {kS1, kS2, kS1, kS2, kS1, kS2, kReadBack}},
        MalformedCase{"S1BeforeTheReadBack", {kS1, kS2, kS1, kS2, kS1, kReadBack}},
        MalformedCase{"ReadBackOutOfOrder", {kS1, kS2, kS1, kS2, {"CTS", "RI", "DSR", "DCD"}}},
        MalformedCase{"NoReadBack", {kS1, kS2, kS1, kS2}},
        MalformedCase{"CallAfterTheReadBack", {kS1, kS2, kS1, kS2, kReadBack, {"Outputs=0", "DTR(1)"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- A missing library or routine -------------------------------------------

using opgrid::devicelink::DeviceJobs;
using opgrid::devicelink::DeviceLink;
using opgrid::devicelink::LibraryHandle;
using opgrid::devicelink::LibraryLoader;
using opgrid::devicelink::LineioBinding;
using opgrid::devicelink::RoutineAddress;

// The system's loader, with a count of the attempts to load.
int loadAttempts = 0;
// Passes the name and the reason on to the system's loader unchanged, so the tests see real load
// failures and their real texts.
LibraryHandle CountedOpen(const char *name, std::string &reason) {
  ++loadAttempts;
  return opgrid::devicelink::SystemLoader().open(name, reason);
}
RoutineAddress SystemFind(LibraryHandle library, const char *name, std::string &reason) {
  return opgrid::devicelink::SystemLoader().find(library, name, reason);
}

class MissingTest : public ::testing::Test {
 protected:
  // The counter is a global shared by the tests of this program, so it must go back to 0 before
  // each one for the expected counts to hold.
  void SetUp() override { loadAttempts = 0; }
  // The overload with an error code does not throw for a file system error, so a folder that
  // cannot be removed fails no test. remove_all deletes a symbolic link itself and leaves the
  // library it points to alone.
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  static std::filesystem::path NewFolder() {
    // mkdtemp writes the final name over the six X in place, so it needs a string of its own that
    // can be changed, and the same string is then returned as the path.
    std::string pattern = (std::filesystem::temp_directory_path() / "opgrid-lib-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    return pattern;
  }

  std::vector<fake_lineio::Call> timeline;
  devicelink_test::ReportWindow view{&timeline};
  // An empty folder; the library is looked for there by its path.
  std::filesystem::path folder = NewFolder();
  // Members are initialised in the order they are declared, so this must stay below folder, whose
  // value it uses.
  std::string libraryPath = (folder / "liblineio.so").string();
};

TEST_F(MissingTest, AMissingLibraryIsNamedAtEveryJobAndNothingElseIsReported) {
  LineioBinding lineio(libraryPath, LibraryLoader{&CountedOpen, &SystemFind});
  DeviceLink link(lineio, view.WakeUp());
  view.Do(link, [&] { link.OpenPort("1"); });
  ASSERT_EQ(view.missing.size(), 1u);
  // The library itself, no routine.
  EXPECT_EQ(view.missing[0], "\"" + libraryPath + "\"");
  // The job stopped at the failed call: the open reported nothing.
  EXPECT_EQ(devicelink_test::Texts(timeline), std::vector<std::string>{"Missing=" + view.missing[0]});
  // Every later job tries again and says so again.
  view.Do(link, [&] { link.PressS2(); });
  EXPECT_EQ(view.missing.size(), 2u);
  EXPECT_EQ(loadAttempts, 2);
  // Closing the window asks the library for nothing now.
  view.Do(link, [&] { link.ClosePortForExit(); });
  EXPECT_EQ(loadAttempts, 2);
  EXPECT_EQ(view.missing.size(), 2u);
  EXPECT_EQ(view.ended, 3);
}

TEST_F(MissingTest, ALibraryPutInPlaceAfterAFailedLoadIsFoundAtTheNextJob) {
  LineioBinding lineio(libraryPath, LibraryLoader{&CountedOpen, &SystemFind});
  DeviceLink link(lineio, view.WakeUp());
  view.Do(link, [&] { link.PressS2(); });
  ASSERT_EQ(view.missing.size(), 1u);
  std::filesystem::create_symlink(FAKE_LINEIO_FULL, libraryPath);
  view.Do(link, [&] { link.PressS2(); });
  EXPECT_EQ(view.missing.size(), 1u);
  void *library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  auto state = reinterpret_cast<FakeLineioStateFunction>(dlsym(library, kFakeLineioStateFunction));
  ASSERT_NE(state, nullptr);
  EXPECT_THAT(devicelink_test::Texts(state()->calls),
              ElementsAre("RTS(1)", "DELAY(600)", "RTS(0)", "DELAY(600)", "CTS", "DSR", "RI", "DCD"));
  EXPECT_EQ(timeline.back().Text(), "Outputs=0");
  // Loaded now, so the closing window closes the port.
  view.Do(link, [&] { link.ClosePortForExit(); });
  EXPECT_EQ(state()->calls.back().Text(), "CLOSECOM");
  dlclose(library);
}

TEST_F(MissingTest, AMissingRoutineIsNamedWithItsLibraryWhenItIsNeededAndTheRestStillWorks) {
  LineioBinding lineio(FAKE_LINEIO_WITHOUT_TXD);
  DeviceLink link(lineio, view.WakeUp());
  // What the library has works; TXD is looked for only when RESET needs it.
  view.Do(link, [&] { link.PressS2(); });
  EXPECT_THAT(view.missing, IsEmpty());
  view.Do(link, [&] { link.PulseReset(); });
  ASSERT_EQ(view.missing.size(), 1u);
  EXPECT_EQ(view.missing[0], std::string("\"") + FAKE_LINEIO_WITHOUT_TXD + "\" \"TXD\"");
  // S2 still works, RESET is named again.
  timeline.clear();
  view.Do(link, [&] { link.PressS2(); });
  EXPECT_EQ(devicelink_test::Texts(timeline), std::vector<std::string>{"Outputs=0"});
  view.Do(link, [&] { link.PulseReset(); });
  EXPECT_EQ(view.missing.size(), 2u);
  view.Do(link, [&] { link.ClosePortForExit(); });
  EXPECT_EQ(view.missing.size(), 2u);
}

}  // namespace
