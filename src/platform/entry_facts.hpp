#pragma once
// What a file-system entry is, judged by its attributes; nothing is opened, so a pipe or device
// is judged without being touched.
#include <cstdint>
#include <filesystem>

#include "platform/file.hpp"

namespace qn::platform {

enum class FileKind {
  missing,    // not there, or its attributes cannot be read
  regular,
  directory,
  link,       // a symbolic link (or, on Windows, a junction or other reparse point)
  other       // a device, pipe or socket
};

struct EntryFacts {
  FileKind kind = FileKind::missing;
  std::uint64_t size = 0;  // meaningful for a regular file
};

// The entry's own attributes; a link is reported as a link. A missing entry is the error
// std::errc::no_such_file_or_directory; every other failure is the system's.
OsResult<EntryFacts> entry_facts_no_follow(const std::filesystem::path& path);

// The entry itself is examined: a link is reported as a link and never followed.
FileKind file_kind_no_follow(const std::filesystem::path& path);

// What a link leads to, or the entry itself; never reports `link`.
FileKind file_kind_following_links(const std::filesystem::path& path);

// True for an existing folder that is not itself a symbolic link or junction (the entry's own
// attributes; links are not followed).
bool is_plain_directory(const std::filesystem::path& path);

}  // namespace qn::platform
