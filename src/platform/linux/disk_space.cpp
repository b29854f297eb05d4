#include "platform/disk_space.hpp"

#include <sys/statvfs.h>

namespace qn::platform {

std::optional<std::uint64_t> free_disk_space(const std::filesystem::path& folder) {
  struct statvfs facts {};
  if (::statvfs(folder.c_str(), &facts) != 0) return std::nullopt;
  // f_bavail is what an unprivileged caller may use, as the caller's quota on Windows.
  return static_cast<std::uint64_t>(facts.f_bavail) * facts.f_frsize;
}

}  // namespace qn::platform
