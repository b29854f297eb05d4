#include "platform/link_safe_files.hpp"

#include "platform/os_error.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "sim_files_in_use.hpp"

namespace qn::platform {
namespace {

std::unexpected<std::string> last_os_error() { return std::unexpected(os_error_text(errno)); }

// Closes the handle on every path out of the function that opened it.
class HandleGuard {
 public:
  explicit HandleGuard(int handle) : handle_(handle) {}
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;
  ~HandleGuard() {
    if (handle_ >= 0) ::close(handle_);
  }
  int get() const { return handle_; }
  int release() { return std::exchange(handle_, -1); }

 private:
  int handle_;
};

// O_NONBLOCK keeps a planted FIFO from stalling the open; regular files ignore it.
std::expected<void, std::string> require_regular_file(int handle) {
  struct stat facts{};
  if (::fstat(handle, &facts) != 0) return last_os_error();
  if (!S_ISREG(facts.st_mode)) return std::unexpected(std::string("Not a regular file"));
  return {};
}

std::expected<void, std::string> write_all(int handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(handle, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::string random_name_part() {
  static constexpr std::string_view k_alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 generator(seed());
  std::uniform_int_distribution<std::size_t> pick(0, k_alphabet.size() - 1);
  std::string part(6, ' ');
  for (char& c : part) c = k_alphabet[pick(generator)];
  return part;
}

// A new temporary file beside the target: "." + the target's name + "." + six random
// characters + ".tmp"; created exclusively, so an existing file or link is never reused.
std::expected<std::pair<int, std::filesystem::path>, std::string> create_temporary_beside(
    const std::filesystem::path& target) {
  constexpr int k_attempts = 16;
  for (int attempt = 0; attempt < k_attempts; ++attempt) {
    auto candidate = target.parent_path() / ("." + target.filename().string() + "." + random_name_part() + ".tmp");
    const int handle = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (handle >= 0) return std::pair{handle, std::move(candidate)};
    if (errno != EEXIST) return last_os_error();
  }
  return std::unexpected(os_error_text(EEXIST));
}

}  // namespace

std::expected<ReadableFile, std::string> ReadableFile::open(const std::filesystem::path& path, FinalLink link) {
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  if (link == FinalLink::refuse) flags |= O_NOFOLLOW;
  HandleGuard handle(::open(path.c_str(), flags));
  if (handle.get() < 0) return last_os_error();
  if (auto regular = require_regular_file(handle.get()); !regular) return std::unexpected(regular.error());
  return ReadableFile(handle.release());
}

ReadableFile::ReadableFile(ReadableFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(handle_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

ReadableFile::~ReadableFile() {
  if (handle_ >= 0) ::close(handle_);
}

std::expected<std::uint64_t, std::string> ReadableFile::size() const {
  struct stat facts{};
  if (::fstat(handle_, &facts) != 0) return last_os_error();
  return static_cast<std::uint64_t>(facts.st_size);
}

std::expected<std::string, std::string> ReadableFile::read_at(std::uint64_t offset, std::size_t count) const {
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = ::pread(handle_, bytes.data() + filled, count - filled, static_cast<off_t>(offset + filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

std::expected<void, std::string> append_to_file(const std::filesystem::path& path, std::string_view bytes) {
  HandleGuard handle(
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644));
  if (handle.get() < 0) return last_os_error();
  if (auto regular = require_regular_file(handle.get()); !regular) return regular;
  auto written = write_all(handle.get(), bytes);
  if (!written) return written;
  if (::close(handle.release()) != 0) return last_os_error();
  return {};
}

std::expected<void, std::string> replace_file_content(const std::filesystem::path& path, std::string_view bytes) {
  auto created = create_temporary_beside(path);
  if (!created) return std::unexpected(created.error());
  HandleGuard handle(created->first);
  const std::filesystem::path& temporary = created->second;
  const auto discard = [&](std::string failure) -> std::expected<void, std::string> {
    ::unlink(temporary.c_str());
    return std::unexpected(std::move(failure));
  };
  if (auto written = write_all(handle.get(), bytes); !written) return discard(written.error());
  if (::fsync(handle.get()) != 0) return discard(os_error_text(errno));
  if (::close(handle.release()) != 0) return discard(os_error_text(errno));
  if (auto refused = sim::refusal_to_delete(path)) return discard(os_error_text(*refused));
  if (::rename(temporary.c_str(), path.c_str()) != 0) return discard(os_error_text(errno));
  return {};
}

}  // namespace qn::platform
