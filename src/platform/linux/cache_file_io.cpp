#include "platform/cache_file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qn::platform {
namespace {

std::unexpected<std::error_code> last_error() { return std::unexpected(std::error_code(errno, std::system_category())); }
std::unexpected<std::error_code> error_of(std::errc code) { return std::unexpected(std::make_error_code(code)); }

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISLNK(mode)) return FileKind::link;
  return FileKind::other;
}

int flags_of(CacheOpen mode) {
  switch (mode) {
    case CacheOpen::read: return O_RDONLY;
    case CacheOpen::write_existing: return O_WRONLY;
    case CacheOpen::write_truncate: return O_WRONLY | O_CREAT;
    case CacheOpen::read_write_create: return O_RDWR | O_CREAT;
  }
  return O_RDONLY;
}

}  // namespace

OsResult<EntryFacts> entry_facts_no_follow(const std::filesystem::path& path) {
  struct stat facts {};
  if (::lstat(path.c_str(), &facts) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return error_of(std::errc::no_such_file_or_directory);
    return last_error();
  }
  EntryFacts result;
  result.kind = kind_of(facts.st_mode);
  result.size = result.kind == FileKind::regular ? static_cast<std::uint64_t>(facts.st_size) : 0;
  return result;
}

OsResult<FileHandle> open_cache_file(const std::filesystem::path& path, CacheOpen mode) {
  // O_NONBLOCK keeps a planted pipe from holding the open; it changes nothing for a regular
  // file. Truncation waits until the entry is known to be a regular file.
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags_of(mode) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return last_error();
  FileHandle file(fd);
  struct stat facts {};
  if (::fstat(fd, &facts) != 0) return last_error();
  if (S_ISDIR(facts.st_mode)) return error_of(std::errc::is_a_directory);
  if (!S_ISREG(facts.st_mode)) return error_of(std::errc::invalid_argument);
  if (mode == CacheOpen::write_truncate) {
    if (auto cut = set_file_length(file, 0); !cut) return std::unexpected(cut.error());
  }
  return file;
}

OsResult<std::uint64_t> file_length(FileHandle& file) {
  struct stat facts {};
  if (::fstat(file.native(), &facts) != 0) return last_error();
  return static_cast<std::uint64_t>(facts.st_size);
}

OsResult<void> set_file_length(FileHandle& file, std::uint64_t length) {
  while (::ftruncate(file.native(), static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return last_error();
  }
  return {};
}

OsResult<void> write_all_at(FileHandle& file, std::string_view data, std::uint64_t offset) {
  while (!data.empty()) {
    const ssize_t n = ::pwrite(file.native(), data.data(), data.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return error_of(std::errc::io_error);
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

OsResult<std::string> read_cache_file(const std::filesystem::path& path, std::uint64_t cap) {
  auto file = open_cache_file(path, CacheOpen::read);
  if (!file) return std::unexpected(file.error());
  std::string content;
  char block[16384];
  for (;;) {
    auto count = read_some(*file, block);
    if (!count) return std::unexpected(count.error());
    if (*count == 0) break;
    if (content.size() + *count > cap) return error_of(std::errc::file_too_large);
    content.append(block, *count);
  }
  return content;
}

}  // namespace qn::platform
