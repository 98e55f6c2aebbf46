// SPDX-License-Identifier: MIT
// A fresh folder for one test's files, removed with everything in it at the
// end of the test, and small helpers to look at what is in it.
#ifndef OPGRID_EDITOR_TESTS_TEST_FOLDER_H
#define OPGRID_EDITOR_TESTS_TEST_FOLDER_H

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

namespace opgrid::editor::testing {

// Creates a uniquely named directory under the system's temporary folder on construction and
// deletes it on destruction, so its lifetime must span every use of the files. Tests build file
// paths with the slash operator, fill and read them with WriteFile and ReadFile, and compare Names
// with the files they expect.
class TestFolder {
 public:
  TestFolder() {
    // Shared by all folders of the process, so two created within one clock tick still get
    // different names.
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // Null when no test is running, hence the fallback name below.
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("opgrid-editor-" + std::string(test ? test->name() : "test") + "-" + std::to_string(stamp) + "-" +
             std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TestFolder() {
    // The error_code overload reports failure without throwing, because an exception leaving a
    // destructor would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the same directory a second time.
  TestFolder(const TestFolder &) = delete;
  TestFolder &operator=(const TestFolder &) = delete;

  const std::filesystem::path &Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // The names of everything in the folder.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(path_)) {
      // The UTF-8 bytes are copied one by one into a plain string, since char8_t strings do not
      // convert to it.
      const std::u8string name = entry.path().filename().u8string();
      names.emplace(name.begin(), name.end());
    }
    return names;
  }

 private:
  std::filesystem::path path_;
};

// Replaces any existing contents. Binary mode keeps line breaks such as \r\n unchanged, and the
// return type is void because ASSERT_TRUE requires it.
inline void WriteFile(const std::filesystem::path &file, std::string_view contents) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  ASSERT_TRUE(out.good()) << file;
}

// A file that cannot be opened yields an empty string, just as an empty file does.
inline std::string ReadFile(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace opgrid::editor::testing

#endif  // OPGRID_EDITOR_TESTS_TEST_FOLDER_H
