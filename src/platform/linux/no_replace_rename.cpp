#include "platform/no_replace_rename.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <system_error>

namespace qn::platform {

OsResult<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A check for the name followed by a plain rename would let a folder appearing in between
  // be replaced; the kernel makes the check and the rename one step.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    return std::unexpected(std::error_code(errno, std::system_category()));
  }
  return {};
}

}  // namespace qn::platform
