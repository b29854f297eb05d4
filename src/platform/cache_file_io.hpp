#pragma once
// The file operations on what the assistant keeps in the user's data and package folders (the
// download engine's package and companion files, the settings and their lock): attributes
// read without following links, regular files opened without following a final link (a pipe,
// socket or device is never opened for I/O), set length, positional writes that several
// threads may issue on one handle, and small whole-file reads.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_attributes.hpp"
#include "platform/files.hpp"

namespace qn::platform {

struct EntryFacts {
  FileKind kind = FileKind::missing;
  std::uint64_t size = 0;  // meaningful for a regular file
};

// The entry's own attributes; a link is reported as a link. A missing entry is the error
// std::errc::no_such_file_or_directory; every other failure is the system's.
OsResult<EntryFacts> entry_facts_no_follow(const std::filesystem::path& path);

enum class CacheOpen {
  read,               // an existing file, read only
  write_existing,     // an existing file, kept as it is
  write_truncate,     // created when missing, emptied when present
  read_write_create,  // created when missing, kept as it is
};

// Opens a regular file only: a final link fails (ELOOP), a folder is std::errc::is_a_directory
// and anything else but a regular file is refused with std::errc::invalid_argument before a
// byte is read, written or cut. The open never waits, not even for a pipe's other end.
OsResult<FileHandle> open_cache_file(const std::filesystem::path& path, CacheOpen mode);

OsResult<std::uint64_t> file_length(FileHandle& file);
OsResult<void> set_file_length(FileHandle& file, std::uint64_t length);

// Writes every byte at `offset` without moving a shared position, so threads can write
// different ranges of one handle at once. A write that stores nothing is a failure.
OsResult<void> write_all_at(FileHandle& file, std::string_view data, std::uint64_t offset);

// The whole content of a regular file (as open_cache_file reads it); a file larger than
// `cap` bytes is std::errc::file_too_large.
OsResult<std::string> read_cache_file(const std::filesystem::path& path, std::uint64_t cap);

}  // namespace qn::platform
