#pragma once
// Files as the assistant's own stores use them: exclusive creation, whole writes, flushes to
// disk, renames that replace the target in one step, and locks that exclude other processes.
// Failures are the system's own error codes.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

namespace qn::platform {

template <class T>
using OsResult = std::expected<T, std::error_code>;

// An open file, closed when the handle goes (a lock taken on it is released with it).
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int native) : fd_(native) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int native() const { return fd_; }
  // Closes now and reports what the close reported; a closed handle closes successfully.
  OsResult<void> close();

 private:
  int fd_ = -1;
};

// A new file for writing, only when nothing (not even a dangling link) has that name yet:
// the failure is std::errc::file_exists then. Only the owner may read it.
OsResult<FileHandle> create_new_file(const std::filesystem::path& path);

OsResult<FileHandle> open_file_for_reading(const std::filesystem::path& path);

// Opens a lock file for writing, creating it when missing; its content is never touched. As
// the data files beside it, it is never opened through a final link (ELOOP) and must be a
// regular file (a pipe is std::errc::invalid_argument), so nothing planted there blocks the
// open or is created elsewhere.
OsResult<FileHandle> open_lock_file(const std::filesystem::path& path);

// Waits without a time limit for the exclusive lock on the whole file. The lock belongs to
// this handle: another handle of the same process waits too.
OsResult<void> lock_file_exclusive(FileHandle& file);

// Up to buffer.size() bytes; 0 at the end of the file.
OsResult<std::size_t> read_some(FileHandle& file, std::span<char> buffer);
OsResult<void> seek_to_start(FileHandle& file);
OsResult<void> write_all(FileHandle& file, std::string_view data);
OsResult<void> flush_to_disk(FileHandle& file);

// A second handle of the same open file (DuplicateHandle on Windows): a flush through either
// writes the same file to disk, and each handle is closed on its own.
OsResult<FileHandle> duplicate_handle(const FileHandle& file);

// Moves `from` over `to`, replacing an existing file in one step (MoveFileExW with
// MOVEFILE_REPLACE_EXISTING on Windows).
OsResult<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);
OsResult<void> remove_file(const std::filesystem::path& path);

// A new folder only its owner (an administrator, for the elevated copy) may enter; fails with
// std::errc::file_exists when anything has that name. On Windows it carries a protected ACL
// granting only SYSTEM and Administrators.
OsResult<void> create_private_directory(const std::filesystem::path& path);

// Deletes the folder and everything in it; links inside are removed as links, never followed.
// A folder already gone counts as deleted.
OsResult<void> remove_tree(const std::filesystem::path& path);

// True for an existing folder that is not itself a symbolic link or junction (the entry's own
// attributes; links are not followed).
bool is_plain_directory(const std::filesystem::path& path);

}  // namespace qn::platform
