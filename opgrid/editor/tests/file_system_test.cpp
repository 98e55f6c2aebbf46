// SPDX-License-Identifier: MIT
#include "editor/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "test_folder.h"

#ifndef _WIN32
#include <sys/stat.h>

#include <cerrno>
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
  // The one extra byte tells the caller that the file is too long, while a file of exactly the
  // limit, as above, returns just its own size.
  EXPECT_EQ(contents.size(), 70001u);

  const std::string reason = SystemFiles().ReadAll(folder / "missing.hex", 100, contents);
#ifndef _WIN32
  EXPECT_EQ(reason, std::generic_category().message(ENOENT));
#else
  EXPECT_FALSE(reason.empty());
#endif
}

#ifndef _WIN32
TEST(SaveFileSafely, KeepsTheOldFilesPermissionsAndSymbolicLinks) {
  TestFolder folder;
  const auto file = folder / "program.hex";
  WriteFile(file, kOld);
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  const auto link = folder / "link.hex";
  // The link's target is relative, so it is resolved from the folder that holds the link.
  std::filesystem::create_symlink("program.hex", link);

  // Saving through the link must replace the file it points to. A rename onto the link's own name
  // would turn the link into a plain file and leave program.hex old.
  EXPECT_EQ(SaveFileSafely(link, kNew), "");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(file), kNew);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask removes the file type bits and keeps the permissions: 0600 for the owner's read and
  // write plus 0040 for the group's read. The replaced file must carry over the old mode.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"link.hex", "program.hex"}));
}
#endif

}  // namespace
}  // namespace opgrid::editor
