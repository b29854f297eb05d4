#pragma once
// Files in folders the user controls. An elevated copy of the assistant writes into the
// user's own data folder, so whatever it writes or cuts there is opened without following a
// final link and must be a regular file: a link or a pipe planted under the expected name is
// refused instead of being written through.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace qn::platform {

enum class FinalLink { follow, refuse };

// A regular file opened for reading; closed when the object goes. Errors are failure texts.
class ReadableFile {
 public:
  static std::expected<ReadableFile, std::string> open(const std::filesystem::path& path, FinalLink link);

  ReadableFile(ReadableFile&& other) noexcept;
  ReadableFile& operator=(ReadableFile&& other) noexcept;
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;
  ~ReadableFile();

  std::expected<std::uint64_t, std::string> size() const;
  // Up to `count` bytes from `offset`; fewer only where the file ends.
  std::expected<std::string, std::string> read_at(std::uint64_t offset, std::size_t count) const;

 private:
  explicit ReadableFile(int handle) : handle_(handle) {}
  int handle_ = -1;
};

// Appends the bytes with one write, creating the file when it is missing; never through a
// final link and never into anything but a regular file.
std::expected<void, std::string> append_to_file(const std::filesystem::path& path, std::string_view bytes);

// Replaces the file's content: the bytes go to a new, exclusively created temporary file in
// the same folder, are flushed, and the temporary file is renamed over the target (which
// replaces a link there rather than following it). The temporary file never outlives a failure.
std::expected<void, std::string> replace_file_content(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qn::platform
