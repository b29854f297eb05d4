#include "platform/file_attributes.hpp"

#include <sys/stat.h>

namespace qn::platform {

FileKind file_kind_no_follow(const std::filesystem::path& path) {
  struct stat facts {};
  if (::lstat(path.c_str(), &facts) != 0) return FileKind::missing;
  if (S_ISREG(facts.st_mode)) return FileKind::regular;
  if (S_ISDIR(facts.st_mode)) return FileKind::directory;
  if (S_ISLNK(facts.st_mode)) return FileKind::link;
  return FileKind::other;
}

FileKind file_kind_following_links(const std::filesystem::path& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) return FileKind::missing;
  if (S_ISREG(facts.st_mode)) return FileKind::regular;
  if (S_ISDIR(facts.st_mode)) return FileKind::directory;
  return FileKind::other;
}

}  // namespace qn::platform
