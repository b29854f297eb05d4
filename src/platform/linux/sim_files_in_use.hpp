#pragma once
// Files in use on the simulated machine. Windows keeps the image a process runs from mapped
// for the life of the process, and its file system then refuses to delete that file or to
// replace it by moving another file over it; moving the image itself to another name stays
// allowed (that is how a running program makes room for its successor). The simulated
// machine's running processes are those `processes.json` lists, so a file counts as in use
// while a listed process runs from it. The helpers that delete or replace files ask here
// first; nothing else of a file's use (open handles, sharing modes) is modelled.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "sim_drives.hpp"

namespace qn::platform::sim {

// ERROR_ACCESS_DENIED, Windows' answer to deleting or replacing a running image (its file
// system reports STATUS_CANNOT_DELETE), in Windows' words: "Access is denied.".
std::error_code image_in_use_error();

// A Windows path as Windows compares paths: "/" counts as "\", empty components, "." and
// ".." are resolved and the trailing dots and blanks of a component dropped (as
// GetFullPathNameW does), and every character is upper-cased by its simple Unicode mapping
// (as the file system's upcase table does, so "ß" stays one character).
std::string windows_path_key(std::string_view text);

// The images the listed processes of a simulated machine run from.
class RunningImages {
 public:
  // Those of the machine QNSIM_ROOT names; none without one, and none when its process list
  // cannot be read (the process snapshot reports that list's faults).
  static RunningImages of_current_machine();
  static RunningImages of_machine(const std::filesystem::path& machine);

  bool empty() const { return images_.empty(); }
  // The existing entry at this path of this machine is a listed image.
  bool holds(const std::filesystem::path& file) const;
  // The file name of a listed image inside the folder, at any depth.
  std::optional<std::string> image_inside(const std::filesystem::path& folder) const;

 private:
  std::optional<std::string> key_of(const std::filesystem::path& path) const;

  std::vector<SimDrive> drives_;
  std::vector<std::pair<std::string, std::string>> images_;  // key, the listed text
};

// The refusal for deleting `path` or replacing it with another file: the image error when the
// entry exists and a process listed on the simulated machine runs from it; nothing otherwise,
// and always nothing without a simulated machine.
std::optional<std::error_code> refusal_to_delete(const std::filesystem::path& path);

}  // namespace qn::platform::sim
