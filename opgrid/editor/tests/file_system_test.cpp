// SPDX-License-Identifier: MIT
#include "editor/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "test_folder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <system_error>
#endif

namespace opgrid::editor {
namespace {

using testing::ReadFile;
using testing::TestFolder;
using testing::WriteFile;

// Exercises SaveFileSafely and ReadAll on real files in a test folder. A wrapper around the
// system's file calls makes one chosen step fail, and a table runs the same save once for each
// step. The checks look at three things: the returned reason, where an empty string means success,
// the contents of the target, and the names left in the folder, so that a forgotten temporary file
// is noticed.
constexpr const char *kInjected = "injected failure";

enum class Step { None, Create, Write, Flush, Close, Replace, ShortWrites };

// The system's own calls, with one of them made to fail (Write after half
// of the text went out for real), or every write cut short to 7 bytes.
class FailingFiles final : public FileSystem {
 public:
  explicit FailingFiles(Step step) : step_(step) {}

  std::string ReadAll(const std::filesystem::path &file, std::size_t limit, std::string &contents) override {
    return real_.ReadAll(file, limit, contents);
  }
  std::string CreateTemporaryBeside(const std::filesystem::path &target, std::filesystem::path &temporary,
                                    Handle &handle) override {
    // Nothing has been created at this point, so the save has no handle to close and no file to
    // remove.
    if (step_ == Step::Create) return kInjected;
    return real_.CreateTemporaryBeside(target, temporary, handle);
  }
  std::string Write(Handle handle, std::string_view data, std::size_t &written) override {
    // Forces the caller to go on from `written`: the 5011 bytes of kNew need at least 716 calls.
    // At the end substr simply gives the shorter rest.
    if (step_ == Step::ShortWrites) return real_.Write(handle, data.substr(0, 7), written);
    if (step_ == Step::Write) {
      // The failure comes on the second call, so the save must first have noticed that the earlier
      // write was short.
      if (wroteHalf_) return kInjected;
      wroteHalf_ = true;
      return real_.Write(handle, data.substr(0, data.size() / 2), written);
    }
    return real_.Write(handle, data, written);
  }
  std::string Flush(Handle handle) override { return step_ == Step::Flush ? kInjected : real_.Flush(handle); }
  std::string Close(Handle handle) override {
    // The real close runs even when a failure is to be reported; otherwise the handle would stay
    // open, and Windows could refuse to remove the file.
    const std::string reason = real_.Close(handle);
    ++closes;
    return step_ == Step::Close ? kInjected : reason;
  }
  std::string Replace(const std::filesystem::path &temporary, const std::filesystem::path &target) override {
    // An injected failure skips the real rename, so the temporary file is still there and the save
    // has to remove it.
    return step_ == Step::Replace ? kInjected : real_.Replace(temporary, target);
  }
  void Remove(const std::filesystem::path &file) override { real_.Remove(file); }

  int closes = 0;

 private:
  FileSystem &real_ = SystemFiles();
  Step step_;
  // Stays set once used, which is why the table test makes a new FailingFiles for each row.
  bool wroteHalf_ = false;
};

const std::string kOld = ":0100000011EE\r\n:00000001FF\r\n";
// Much longer than kOld and different from its first byte, so a partly written target could pass
// for neither.
const std::string kNew = std::string(5000, 'x') + "\r\nthe end\r\n";

TEST(SaveFileSafely, WritesANewFileAndReplacesAnOldOne) {
  TestFolder folder;
  const auto file = folder / "program.hex";
  EXPECT_EQ(SaveFileSafely(file, kOld), "");
  EXPECT_EQ(ReadFile(file), kOld);
  EXPECT_EQ(SaveFileSafely(file, kNew), "");
  EXPECT_EQ(ReadFile(file), kNew);
  // Empty text is a valid save: the file must end up empty, not keep its former contents or
  // vanish.
  EXPECT_EQ(SaveFileSafely(file, ""), "");
  EXPECT_EQ(ReadFile(file), "");
  EXPECT_EQ(folder.Names(), std::set<std::string>{"program.hex"});
}

TEST(SaveFileSafely, AFailureAtAnyStepLeavesTheOldFileWhole) {
  struct Row {
    const char *name;
    Step step;
    bool saved;
  };
  const Row rows[] = {
      {"no temporary file", Step::Create, false}, {"write fails half-way", Step::Write, false},
      {"flush fails", Step::Flush, false},        {"close fails", Step::Close, false},
      {"rename fails", Step::Replace, false},     {"short writes are continued", Step::ShortWrites, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TestFolder folder;
    const auto file = folder / "program.hex";
    WriteFile(file, kOld);
    FailingFiles files(row.step);
    const std::string reason = SaveFileSafely(file, kNew, files);
    // The reason of the failing step must come back unchanged, not that of a later clean-up call.
    EXPECT_EQ(reason, row.saved ? "" : kInjected);
    EXPECT_EQ(ReadFile(file), row.saved ? kNew : kOld);
    // The temporary file is closed and gone.
    EXPECT_EQ(folder.Names(), std::set<std::string>{"program.hex"});
    // Exactly one close after a successful create, whichever step fails. A close that reports
    // failure must not be tried again.
    EXPECT_EQ(files.closes, row.step == Step::Create ? 0 : 1);
  }
}

TEST(SaveFileSafely, AFolderThatCannotHoldTheTemporaryFileGivesTheSystemsReason) {
  // A plain file where the folder should be: no file can be made in it, even
  // for a user whom permissions do not stop.
  TestFolder folder;
  WriteFile(folder / "plain", kOld);
  const std::string reason = SaveFileSafely(folder / "plain" / "program.hex", kNew);
#ifndef _WIN32
  // ENOTDIR, because a component of the path is a plain file.
  EXPECT_EQ(reason, std::generic_category().message(ENOTDIR));
#else
  EXPECT_FALSE(reason.empty());
  // The system's reason has to arrive without a closing full stop.
  EXPECT_NE(reason.back(), '.');
#endif
  EXPECT_EQ(ReadFile(folder / "plain"), kOld);
  EXPECT_EQ(folder.Names(), std::set<std::string>{"plain"});
}

TEST(SaveFileSafely, NamesWithLettersBeyondAscii) {
  TestFolder folder;
  // The u8 literal makes the path convert from UTF-8; a plain literal would go through the ANSI
  // code page on Windows.
  const std::filesystem::path file = folder.Path() / std::filesystem::path(u8"Übung für Käthe.hex");
  EXPECT_EQ(SaveFileSafely(file, kNew), "");
  std::string contents;
  EXPECT_EQ(SystemFiles().ReadAll(file, 1 << 20, contents), "");
  EXPECT_EQ(contents, kNew);
  EXPECT_EQ(folder.Names(), std::set<std::string>{"Übung für Käthe.hex"});
}

TEST(ReadAll, ReadsAtMostOneByteMoreThanTheLimit) {
  TestFolder folder;
  const auto file = folder / "long.hex";
  WriteFile(file, std::string(100000, 'a'));
  std::string contents;
  EXPECT_EQ(SystemFiles().ReadAll(file, 100000, contents), "");
  EXPECT_EQ(contents.size(), 100000u);
  EXPECT_EQ(SystemFiles().ReadAll(file, 70000, contents), "");
  EXPECT_EQ(contents.size(), 70001u);

  const std::string reason = SystemFiles().ReadAll(folder / "missing.hex", 100, contents);
#ifndef _WIN32
  EXPECT_EQ(reason, std::generic_category().message(ENOENT));
#else
  EXPECT_FALSE(reason.empty());
#endif
}

TEST(SaveFileSafely, NamesUpToTheSystemsLimitSave) {
  // The new file's name adds 12 characters to the target's; a legal name of
  // 244 to 255 bytes must still fit the limit of 255.
  const std::string rows[] = {
      std::string(246, 'a') + ".hex",
      std::string(251, 'b') + ".hex",
#ifndef _WIN32
      // Two bytes a letter in UTF-8: the part of the name the new file takes
      // ends between two of them.
      [] {
        std::string name;
        for (int i = 0; i < 125; ++i) name += "ä";
        return name + ".hex";
      }(),
#endif
  };
  for (const std::string &name : rows) {
    SCOPED_TRACE(name.size());
    TestFolder folder;
    const std::filesystem::path file = folder.Path() / std::filesystem::path(std::u8string(name.begin(), name.end()));
    // Made, then replaced.
    EXPECT_EQ(SaveFileSafely(file, "old"), "");
    EXPECT_EQ(SaveFileSafely(file, kOld), "");
    EXPECT_EQ(ReadFile(file), kOld);
    EXPECT_EQ(folder.Names(), std::set<std::string>{name});
  }
}

TEST(TemporaryPathBeside, TakesOnlyAsMuchOfTheNameAsFitsAndNoHalfCharacter) {
  using String = std::filesystem::path::string_type;
  struct Row {
    const char *name;
    std::u8string target;
    std::size_t kept;  // how much of the target's name the new name holds, in the system's units
  };
  // A letter beyond the Basic Multilingual Plane: four bytes in UTF-8, two
  // UTF-16 units on Windows.
  constexpr std::size_t kUnits = sizeof(String::value_type) == 1 ? 4 : 2;
  std::u8string letters;
  for (int i = 0; i < 200; ++i) letters += u8"\U0001D11E";
  const Row rows[] = {
      {"short", u8"blink.hex", 9},
      {"one unit too long", std::u8string(244, u8'a'), 243},
      // 243 units would end inside a letter.
      {"cut before a letter", u8"xy" + letters, 2 + (243 - 2) / kUnits * kUnits},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::filesystem::path target = std::filesystem::path(u8"folder") / row.target;
    const std::filesystem::path temporary = TemporaryPathBeside(target, 1234, 255);
    EXPECT_EQ(temporary.parent_path(), std::filesystem::path(u8"folder"));
    const String name = temporary.filename().native();
    const String taken = std::filesystem::path(row.target).native().substr(0, row.kept);
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.size(), 1 + row.kept + 11);
    EXPECT_EQ(name.substr(0, 1 + row.kept), String(1, '.') + taken);
    EXPECT_EQ(name.substr(name.size() - 4), std::filesystem::path(u8".tmp").native());
  }
  // Two calls in a row give two names.
  EXPECT_NE(TemporaryPathBeside("p.hex", 1, 255), TemporaryPathBeside("p.hex", 1, 255));
}

#ifndef _WIN32
TEST(ReadAll, AnythingButAPlainFileIsRefusedAtOnce) {
  TestFolder folder;
  const auto fifo = folder / "pipe.hex";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "folder.hex");
  struct Row {
    const char *name;
    std::filesystem::path file;
    std::string reason;
  };
  const Row rows[] = {
      {"a pipe without a writer", fifo, std::string(kNotARegularFile)},
      {"a device", "/dev/null", std::string(kNotARegularFile)},
      {"a folder", folder / "folder.hex", std::generic_category().message(EISDIR)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    auto reading = std::async(std::launch::async, [&row] {
      std::string contents;
      return SystemFiles().ReadAll(row.file, 100, contents);
    });
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "ReadAll waits";
      // A writer that comes and goes ends a reader's wait for one; until the
      // reader waits, the writer's open fails.
      while (reading.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int fd = open(row.file.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
      }
    }
    EXPECT_EQ(reading.get(), row.reason);
  }
}

TEST(SaveFileSafely, KeepsTheOldFilesPermissionsAndSymbolicLinks) {
  TestFolder folder;
  const auto file = folder / "program.hex";
  WriteFile(file, kOld);
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  const auto link = folder / "link.hex";
  std::filesystem::create_symlink("program.hex", link);

  EXPECT_EQ(SaveFileSafely(link, kNew), "");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(file), kNew);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"link.hex", "program.hex"}));
}
#endif

}  // namespace
}  // namespace opgrid::editor
