#pragma once
// What a file-system entry is, judged by its own attributes.
#include <filesystem>

namespace qn::platform {

enum class FileKind {
  missing,    // not there, or its attributes cannot be read
  regular,
  directory,
  link,       // a symbolic link (or, on Windows, a junction or other reparse point)
  other       // a device, pipe or socket
};

// The entry itself is examined: a link is reported as a link and never followed.
FileKind file_kind_no_follow(const std::filesystem::path& path);

// What a link leads to, or the entry itself; never reports `link`. Nothing is opened, so a
// pipe or device is judged without being touched.
FileKind file_kind_following_links(const std::filesystem::path& path);

}  // namespace qn::platform
