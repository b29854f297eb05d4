#include "platform/entry_facts.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "entry_kind.hpp"

namespace qn::platform {

FileKind kind_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISLNK(mode)) return FileKind::link;
  return FileKind::other;
}

OsResult<EntryFacts> entry_facts_no_follow(const std::filesystem::path& path) {
  struct stat facts {};
  if (::lstat(path.c_str(), &facts) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    return std::unexpected(std::error_code(errno, std::system_category()));
  }
  EntryFacts result;
  result.kind = kind_of_mode(facts.st_mode);
  result.size = result.kind == FileKind::regular ? static_cast<std::uint64_t>(facts.st_size) : 0;
  return result;
}

FileKind file_kind_no_follow(const std::filesystem::path& path) {
  auto facts = entry_facts_no_follow(path);
  return facts ? facts->kind : FileKind::missing;
}

FileKind file_kind_following_links(const std::filesystem::path& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) return FileKind::missing;
  return kind_of_mode(facts.st_mode);
}

bool is_plain_directory(const std::filesystem::path& path) { return file_kind_no_follow(path) == FileKind::directory; }

}  // namespace qn::platform
