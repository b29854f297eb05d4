#include "platform/append_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os_error.hpp"

namespace qn::platform {
namespace {

std::unexpected<std::string> last_os_error() { return std::unexpected(os_error_text(errno)); }

}  // namespace

std::expected<AppendFile, std::string> AppendFile::open(const std::filesystem::path& path) {
  struct stat entry{};
  if (::lstat(path.c_str(), &entry) == 0) {
    if (S_ISDIR(entry.st_mode)) return std::unexpected(os_error_text(EISDIR));
    if (S_ISLNK(entry.st_mode)) return std::unexpected(os_error_text(ELOOP));
  } else if (errno != ENOENT) {
    return last_os_error();
  }
  // O_NOFOLLOW closes the gap between the look above and the open; O_NONBLOCK keeps a FIFO
  // without a reader from stalling the run before it has printed anything.
  const int handle = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (handle < 0) return last_os_error();
  AppendFile file(handle);
  struct stat facts{};
  if (::fstat(handle, &facts) != 0) return last_os_error();
  if (!S_ISREG(facts.st_mode)) return std::unexpected(std::string("Not a regular file"));
  return file;
}

AppendFile::AppendFile(AppendFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

AppendFile::~AppendFile() { close(); }

std::expected<void, std::string> AppendFile::append(std::string_view bytes) {
  if (handle_ < 0) return std::unexpected(os_error_text(EBADF));
  ssize_t written = -1;
  do {
    written = ::write(handle_, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) return last_os_error();
  // Appended records are read line by line; half a record would spoil the next one too.
  if (static_cast<std::size_t>(written) != bytes.size()) return std::unexpected(std::string("short write"));
  return {};
}

void AppendFile::close() {
  if (handle_ >= 0) ::close(std::exchange(handle_, -1));
}

}  // namespace qn::platform
