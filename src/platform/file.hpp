#pragma once
// An open file and the one way to open one. Many of the files the assistant touches live in
// folders the user controls (an elevated copy writes into the user's own data folder), and a
// headless run opens a file named by its caller: so a file is never opened through a final
// link unless the caller asks for that, the open never waits (not even for a pipe's other end),
// and only a regular file is kept — a link, folder, pipe or device planted under the expected
// name is refused before a byte is read, written or cut. Failures are the system's own error
// codes; callers word them (platform/os_error.hpp).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace qn::platform {

template <class T>
using OsResult = std::expected<T, std::error_code>;

enum class FinalLink { refuse, follow };

enum class FileOpen {
  read,               // an existing file, read only
  append,             // created when missing; every write goes to the end, whoever else writes
                      // (on Windows shared for reading, writing and deleting)
  write_existing,     // an existing file, kept as it is
  write_truncate,     // created when missing, emptied when present (only once it is known to
                      // be a regular file)
  read_write_create,  // created when missing, kept as it is
  create_new,         // a new file only its owner may read, when nothing (not even a dangling
                      // link) has that name yet; otherwise std::errc::file_exists
  lock,               // a lock file: opened for reading too, so a pipe there opens without
                      // waiting and is refused; created when missing, its content never touched
};

// An open file, closed when the object goes (a lock taken on it is released with it).
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int native() const { return fd_; }
  // Closes now and reports what the close reported; a closed file closes successfully.
  OsResult<void> close();

  // Up to buffer.size() bytes from the current position; 0 at the end of the file.
  OsResult<std::size_t> read_some(std::span<char> buffer);
  // Up to `count` bytes from `offset`; fewer only where the file ends.
  OsResult<std::string> read_at(std::uint64_t offset, std::size_t count) const;
  OsResult<void> seek_to_start();
  // Every byte at the current position; a write that stores nothing is a failure.
  OsResult<void> write_all(std::string_view data);
  // Every byte at `offset` without moving a shared position, so threads can write different
  // ranges of one file at once.
  OsResult<void> write_all_at(std::string_view data, std::uint64_t offset);
  // The record at the end of the file in one write: appended records are read line by line,
  // and half a record would spoil the next one too, so a short write is a failure.
  OsResult<void> append(std::string_view record);
  OsResult<std::uint64_t> length() const;
  OsResult<void> set_length(std::uint64_t length);
  OsResult<void> flush_to_disk();
  // Waits without a time limit for the exclusive lock on the whole file. The lock belongs to
  // this object: another File of the same file in this process waits too.
  OsResult<void> lock_exclusive();
  // A second File of the same open file (DuplicateHandle on Windows): a flush through either
  // writes the same file to disk, and each is closed on its own.
  OsResult<File> duplicate() const;

 private:
  friend OsResult<File> open_file(const std::filesystem::path& path, FileOpen mode, FinalLink link);
  explicit File(int native) : fd_(native) {}

  int fd_ = -1;
};

// Opens a regular file only. A final link fails (ELOOP) unless `link` is follow; when the entry
// turns out not to be a regular file the answer is std::errc::is_a_directory for a folder and
// std::errc::invalid_argument for anything else (is_not_regular_file tells these answers from
// the system's own codes).
OsResult<File> open_file(const std::filesystem::path& path, FileOpen mode, FinalLink link = FinalLink::refuse);

// Whether the failure is open_file's own refusal of an entry that is not a regular file.
bool is_not_regular_file(const std::error_code& error);

// The whole content of a regular file (never through a final link); a file larger than `cap`
// bytes is std::errc::file_too_large.
OsResult<std::string> read_whole_file(const std::filesystem::path& path, std::uint64_t cap);

// Appends the bytes to the file, creating it when missing, and closes it.
OsResult<void> append_record(const std::filesystem::path& path, std::string_view bytes);

// The bytes in a new file (FileOpen::create_new), closed.
OsResult<void> write_new_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qn::platform
