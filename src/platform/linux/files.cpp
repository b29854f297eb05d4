#include "platform/files.hpp"

#include "platform/cache_file_io.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include "sim_files_in_use.hpp"

namespace qn::platform {
namespace {

std::unexpected<std::error_code> last_error() { return std::unexpected(std::error_code(errno, std::system_category())); }

OsResult<FileHandle> open_with(const std::filesystem::path& path, int flags, mode_t mode) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return last_error();
  return FileHandle(fd);
}

bool is_missing(const std::error_code& error) { return error == std::errc::no_such_file_or_directory; }

// Windows' recursive delete meeting files it may not delete goes on with the rest: everything
// else goes, the running images and the folders holding them stay, and the first refusal is
// the answer.
OsResult<void> remove_tree_around(const std::filesystem::path& path, const sim::RunningImages& images) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (error) {
    if (is_missing(error)) return {};
    return std::unexpected(error);
  }
  if (images.holds(path)) return std::unexpected(sim::image_in_use_error());
  std::optional<std::error_code> refused;
  if (status.type() == std::filesystem::file_type::directory) {
    std::filesystem::directory_iterator entry(path, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
      auto removed = remove_tree_around(entry->path(), images);
      if (!removed && !refused) refused = removed.error();
    }
    if (error && !refused) refused = error;
  }
  if (refused) return std::unexpected(*refused);
  if (!std::filesystem::remove(path, error) && error && !is_missing(error)) return std::unexpected(error);
  return {};
}

}  // namespace

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OsResult<void> FileHandle::close() {
  if (fd_ < 0) return {};
  // The descriptor is gone after close even when it reports a failure; never retry it.
  const int result = ::close(std::exchange(fd_, -1));
  if (result != 0 && errno != EINTR) return last_error();
  return {};
}

OsResult<FileHandle> create_new_file(const std::filesystem::path& path) {
  return open_with(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
}

OsResult<FileHandle> open_file_for_reading(const std::filesystem::path& path) {
  return open_with(path, O_RDONLY, 0);
}

OsResult<FileHandle> open_lock_file(const std::filesystem::path& path) {
  // Read access too costs nothing for a lock, and opening a pipe for reading and writing
  // never waits, so a pipe is refused as not a regular file rather than by a missing reader.
  return open_cache_file(path, CacheOpen::read_write_create);
}

OsResult<void> lock_file_exclusive(FileHandle& file) {
  // flock belongs to the open file description, so a fresh descriptor of the same file in
  // this process is refused like another process would be.
  while (::flock(file.native(), LOCK_EX) != 0) {
    if (errno != EINTR) return last_error();
  }
  return {};
}

OsResult<std::size_t> read_some(FileHandle& file, std::span<char> buffer) {
  for (;;) {
    const ssize_t n = ::read(file.native(), buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return last_error();
  }
}

OsResult<void> seek_to_start(FileHandle& file) {
  if (::lseek(file.native(), 0, SEEK_SET) < 0) return last_error();
  return {};
}

OsResult<void> write_all(FileHandle& file, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(file.native(), data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

OsResult<void> flush_to_disk(FileHandle& file) {
  while (::fsync(file.native()) != 0) {
    if (errno != EINTR) return last_error();
  }
  return {};
}

OsResult<FileHandle> duplicate_handle(const FileHandle& file) {
  const int copy = ::fcntl(file.native(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return last_error();
  return FileHandle(copy);
}

OsResult<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Only the target is checked: a running image may itself be moved to another name.
  if (auto refused = sim::refusal_to_delete(to)) return std::unexpected(*refused);
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

OsResult<void> remove_file(const std::filesystem::path& path) {
  if (auto refused = sim::refusal_to_delete(path)) return std::unexpected(*refused);
  if (::unlink(path.c_str()) != 0) return last_error();
  return {};
}

bool is_plain_directory(const std::filesystem::path& path) {
  struct stat facts {};
  if (::lstat(path.c_str(), &facts) != 0) return false;
  return S_ISDIR(facts.st_mode);
}

OsResult<void> create_private_directory(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0700) != 0) return last_error();
  // The umask may only take rights away; make sure nothing was granted beyond the owner's.
  if (::chmod(path.c_str(), 0700) != 0) return last_error();
  return {};
}

OsResult<void> remove_tree(const std::filesystem::path& path) {
  const auto images = sim::RunningImages::of_current_machine();
  if (images.holds(path) || images.image_inside(path)) return remove_tree_around(path, images);
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) return std::unexpected(error);
  return {};
}

}  // namespace qn::platform
