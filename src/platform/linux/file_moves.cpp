#include "platform/file_moves.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "sim_files_in_use.hpp"

namespace qn::platform {
namespace {

std::unexpected<std::error_code> last_error() { return std::unexpected(std::error_code(errno, std::system_category())); }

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

OsResult<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Only the target is checked: a running image may itself be moved to another name.
  if (auto refused = sim::refusal_to_delete(to)) return std::unexpected(*refused);
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

OsResult<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A check for the name followed by a plain rename would let a folder appearing in between
  // be replaced; the kernel makes the check and the rename one step.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) return last_error();
  return {};
}

OsResult<void> remove_file(const std::filesystem::path& path) {
  if (auto refused = sim::refusal_to_delete(path)) return std::unexpected(*refused);
  if (::unlink(path.c_str()) != 0) return last_error();
  return {};
}

OsResult<void> create_new_directory(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) != 0) return last_error();
  return {};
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
