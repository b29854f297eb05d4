#include "platform/file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "entry_kind.hpp"

namespace qn::platform {
namespace {

std::unexpected<std::error_code> last_error() { return std::unexpected(std::error_code(errno, std::system_category())); }

// The open's own refusals carry the generic category, the system's failures the system one:
// the same numbers and words, but a caller can still tell which of the two said no.
std::unexpected<std::error_code> refusal(std::errc code) { return std::unexpected(std::make_error_code(code)); }

int flags_of(FileOpen mode) {
  switch (mode) {
    case FileOpen::read: return O_RDONLY;
    case FileOpen::append: return O_WRONLY | O_APPEND | O_CREAT;
    case FileOpen::write_existing: return O_WRONLY;
    case FileOpen::write_truncate: return O_WRONLY | O_CREAT;
    case FileOpen::read_write_create: return O_RDWR | O_CREAT;
    case FileOpen::create_new: return O_WRONLY | O_CREAT | O_EXCL;
    case FileOpen::lock: return O_RDWR | O_CREAT;
  }
  return O_RDONLY;
}

// What is created now only its owner reads; every other file the assistant keeps may be read
// by others, as Windows' default ACL in the user's folders allows.
mode_t permissions_of(FileOpen mode) { return mode == FileOpen::create_new ? 0600 : 0644; }

OsResult<void> require_regular_file(int fd) {
  struct stat facts {};
  if (::fstat(fd, &facts) != 0) return last_error();
  switch (kind_of_mode(facts.st_mode)) {
    case FileKind::regular: return {};
    case FileKind::directory: return refusal(std::errc::is_a_directory);
    default: return refusal(std::errc::invalid_argument);
  }
}

template <class Call>
auto retry_interrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace

OsResult<File> open_file(const std::filesystem::path& path, FileOpen mode, FinalLink link) {
  // O_NONBLOCK keeps a planted pipe from holding the open; it changes nothing for a regular
  // file. Truncation waits until the entry is known to be a regular file.
  int flags = flags_of(mode) | O_CLOEXEC | O_NONBLOCK;
  if (link == FinalLink::refuse) flags |= O_NOFOLLOW;
  const int fd = retry_interrupted([&] { return ::open(path.c_str(), flags, permissions_of(mode)); });
  if (fd < 0) return last_error();
  File file(fd);
  if (auto regular = require_regular_file(fd); !regular) return std::unexpected(regular.error());
  if (mode == FileOpen::write_truncate) {
    if (auto cut = file.set_length(0); !cut) return std::unexpected(cut.error());
  }
  return file;
}

bool is_not_regular_file(const std::error_code& error) {
  return error.category() == std::generic_category() &&
         (error.value() == static_cast<int>(std::errc::is_a_directory) ||
          error.value() == static_cast<int>(std::errc::invalid_argument));
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OsResult<void> File::close() {
  if (fd_ < 0) return {};
  // The descriptor is gone after close even when it reports a failure; never retry it.
  const int result = ::close(std::exchange(fd_, -1));
  if (result != 0 && errno != EINTR) return last_error();
  return {};
}

OsResult<std::size_t> File::read_some(std::span<char> buffer) {
  const ssize_t n = retry_interrupted([&] { return ::read(fd_, buffer.data(), buffer.size()); });
  if (n < 0) return last_error();
  return static_cast<std::size_t>(n);
}

OsResult<std::string> File::read_at(std::uint64_t offset, std::size_t count) const {
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = retry_interrupted(
        [&] { return ::pread(fd_, bytes.data() + filled, count - filled, static_cast<off_t>(offset + filled)); });
    if (got < 0) return last_error();
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

OsResult<void> File::seek_to_start() {
  if (::lseek(fd_, 0, SEEK_SET) < 0) return last_error();
  return {};
}

OsResult<void> File::write_all(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = retry_interrupted([&] { return ::write(fd_, data.data(), data.size()); });
    if (n < 0) return last_error();
    if (n == 0) return refusal(std::errc::io_error);
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

OsResult<void> File::write_all_at(std::string_view data, std::uint64_t offset) {
  while (!data.empty()) {
    const ssize_t n =
        retry_interrupted([&] { return ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(offset)); });
    if (n < 0) return last_error();
    if (n == 0) return refusal(std::errc::io_error);
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

OsResult<void> File::append(std::string_view record) {
  const ssize_t n = retry_interrupted([&] { return ::write(fd_, record.data(), record.size()); });
  if (n < 0) return last_error();
  if (static_cast<std::size_t>(n) != record.size()) return refusal(std::errc::io_error);
  return {};
}

OsResult<std::uint64_t> File::length() const {
  struct stat facts {};
  if (::fstat(fd_, &facts) != 0) return last_error();
  return static_cast<std::uint64_t>(facts.st_size);
}

OsResult<void> File::set_length(std::uint64_t length) {
  if (retry_interrupted([&] { return ::ftruncate(fd_, static_cast<off_t>(length)); }) != 0) return last_error();
  return {};
}

OsResult<void> File::flush_to_disk() {
  if (retry_interrupted([&] { return ::fsync(fd_); }) != 0) return last_error();
  return {};
}

OsResult<void> File::lock_exclusive() {
  // flock belongs to the open file description, so a fresh descriptor of the same file in
  // this process is refused like another process would be.
  if (retry_interrupted([&] { return ::flock(fd_, LOCK_EX); }) != 0) return last_error();
  return {};
}

OsResult<File> File::duplicate() const {
  const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return last_error();
  return File(copy);
}

OsResult<std::string> read_whole_file(const std::filesystem::path& path, std::uint64_t cap) {
  auto file = open_file(path, FileOpen::read);
  if (!file) return std::unexpected(file.error());
  std::string content;
  char block[16384];
  for (;;) {
    auto count = file->read_some(block);
    if (!count) return std::unexpected(count.error());
    if (*count == 0) break;
    if (content.size() + *count > cap) return refusal(std::errc::file_too_large);
    content.append(block, *count);
  }
  return content;
}

namespace {

OsResult<void> write_and_close(const std::filesystem::path& path, FileOpen mode, std::string_view bytes) {
  auto file = open_file(path, mode);
  if (!file) return std::unexpected(file.error());
  if (auto written = file->write_all(bytes); !written) return written;
  return file->close();
}

}  // namespace

OsResult<void> append_record(const std::filesystem::path& path, std::string_view bytes) {
  return write_and_close(path, FileOpen::append, bytes);
}

OsResult<void> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  return write_and_close(path, FileOpen::create_new, bytes);
}

}  // namespace qn::platform
