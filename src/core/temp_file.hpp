#pragma once
// A new, uniquely named file beside its target: prefix, six random letters or digits, suffix,
// created exclusively. It is deleted when it goes, unless it was kept or moved over its
// target. The stores that must never show a half-written file write through it.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files.hpp"

namespace qn {

class TempFile {
 public:
  static platform::OsResult<TempFile> create(const std::filesystem::path& folder, std::string_view prefix,
                                             std::string_view suffix);

  ~TempFile();
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  platform::FileHandle& file() { return file_; }

  platform::OsResult<void> write(std::string_view data) { return platform::write_all(file_, data); }
  platform::OsResult<void> flush_to_disk() { return platform::flush_to_disk(file_); }

  // Closes the file and renames it over `target` in one step. On failure the file is still
  // owned here and deleted when this goes.
  platform::OsResult<void> persist(const std::filesystem::path& target);
  // Closes the file and leaves it under its own name for good.
  platform::OsResult<std::filesystem::path> keep();

 private:
  TempFile(std::filesystem::path path, platform::FileHandle file) : path_(std::move(path)), file_(std::move(file)) {}
  void discard();

  std::filesystem::path path_;
  platform::FileHandle file_;
  bool owned_ = true;
};

// Six random characters from A-Z, a-z and 0-9.
std::string random_name_part();

// Whether `name` is one that TempFile::create makes with this prefix and suffix, so that the
// leftovers of a writer that was killed can be told from everything else in the folder.
bool is_temp_file_name(std::string_view name, std::string_view prefix, std::string_view suffix);

}  // namespace qn
