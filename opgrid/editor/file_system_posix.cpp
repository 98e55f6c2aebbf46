// SPDX-License-Identifier: MIT
// FileSystem on POSIX: open, fstat, read, write, fsync, rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <system_error>

#include "file_system.h"

namespace opgrid::editor {
namespace {

// The error number is passed as a value, so a caller that still has to close something can save
// errno first.
std::string Reason(int error) { return std::generic_category().message(error); }

// The longest name an entry of `folder` may have.
std::size_t NameLimit(const std::filesystem::path &folder) {
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

class PosixFiles final : public FileSystem {
 public:
  std::string ReadAll(const std::filesystem::path &file, std::size_t limit, std::string &contents) override {
    contents.clear();
    // Without O_NONBLOCK, opening a pipe waits for a writer, and a terminal
    // for its carrier.
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Reason(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      const int error = errno;
      close(fd);
      return Reason(error);
    }
    if (!S_ISREG(st.st_mode)) {
      close(fd);
      return S_ISDIR(st.st_mode) ? Reason(EISDIR) : std::string(kNotARegularFile);
    }
    char buffer[65536];
    while (contents.size() <= limit) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        close(fd);
        return Reason(error);
      }
      if (n == 0) break;
      contents.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    if (contents.size() > limit + 1) contents.resize(limit + 1);
    return {};
  }

  std::string CreateTemporaryBeside(const std::filesystem::path &target, std::filesystem::path &temporary,
                                    Handle &handle) override {
    const std::size_t nameLimit = NameLimit(target.has_parent_path() ? target.parent_path() : ".");
    struct stat existing {};
    const bool exists = stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
      std::filesystem::path name = TemporaryPathBeside(target, static_cast<unsigned long>(getpid()), nameLimit);
      const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        error = errno;
        continue;
      }
      // The saved file keeps the permissions the old one had; a new one gets
      // the usual 0666 less the umask.
      if (exists) (void)fchmod(fd, existing.st_mode & 07777);
      temporary = std::move(name);
      handle = fd;
      return {};
    }
    return Reason(error);
  }

  // A short write counts as success; SaveFileSafely calls again with the rest. An interrupted call
  // has written nothing and is simply repeated.
  std::string Write(Handle handle, std::string_view data, std::size_t &written) override {
    written = 0;
    for (;;) {
      const ssize_t n = write(static_cast<int>(handle), data.data(), data.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Reason(errno);
      if (n == 0) return Reason(ENOSPC);
      written = static_cast<std::size_t>(n);
      return {};
    }
  }

  std::string Flush(Handle handle) override {
    return fsync(static_cast<int>(handle)) == 0 ? std::string() : Reason(errno);
  }

  std::string Close(Handle handle) override {
    return close(static_cast<int>(handle)) == 0 ? std::string() : Reason(errno);
  }

  // Renaming works only within one file system, which is why the temporary file is created in the
  // target's own folder.
  std::string Replace(const std::filesystem::path &temporary, const std::filesystem::path &target) override {
    if (rename(temporary.c_str(), target.c_str()) != 0) return Reason(errno);
    // The new name is on the disk once the folder is; failing here loses
    // nothing that the rename has not already made visible.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      (void)fsync(fd);
      close(fd);
    }
    return {};
  }

  void Remove(const std::filesystem::path &file) override { (void)unlink(file.c_str()); }
};

}  // namespace

// The object is created on the first call and shared by all callers.
FileSystem &SystemFiles() {
  static PosixFiles files;
  return files;
}

}  // namespace opgrid::editor
