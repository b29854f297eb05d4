#pragma once
// A file named by the caller of a headless run, kept open for appending records to it. The
// name comes from outside, so the file is opened without following a final link and without
// blocking, and only a regular file is accepted: a link, folder or pipe planted under that
// name is refused rather than written through.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace qn::platform {

class AppendFile {
 public:
  // Refuses an existing folder or link (the entry's own attributes), then opens the file for
  // appending, creating it when missing, shared for reading, writing and deleting. The error
  // is a failure text.
  static std::expected<AppendFile, std::string> open(const std::filesystem::path& path);

  AppendFile(AppendFile&& other) noexcept;
  AppendFile& operator=(AppendFile&& other) noexcept;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  // The bytes at the end of the file, in one write; a short write is a failure.
  std::expected<void, std::string> append(std::string_view bytes);
  // Closes now; later calls do nothing.
  void close();

 private:
  explicit AppendFile(int handle) : handle_(handle) {}
  int handle_ = -1;
};

}  // namespace qn::platform
