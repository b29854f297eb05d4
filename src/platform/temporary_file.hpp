#pragma once
// The one way to write a file that must never be seen half-written: a new, uniquely named
// file beside its target — prefix, six random letters or digits, suffix — created exclusively
// (FileOpen::create_new: only its owner reads it, and an existing file or link of the name is
// never reused). It is deleted when it goes, unless it was kept or moved over its target. The
// same for a folder whose content is put together before it gets its final place.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file.hpp"

namespace qn::platform {

class TempFile {
 public:
  static OsResult<TempFile> create(const std::filesystem::path& folder, std::string_view prefix,
                                   std::string_view suffix);

  ~TempFile();
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  File& file() { return file_; }

  OsResult<void> write(std::string_view data) { return file_.write_all(data); }
  OsResult<void> flush_to_disk() { return file_.flush_to_disk(); }

  // Closes the file and renames it over `target` in one step. On failure the file is still
  // owned here and deleted when this goes.
  OsResult<void> persist(const std::filesystem::path& target);
  // Closes the file and leaves it under its own name for good.
  OsResult<std::filesystem::path> keep();

 private:
  TempFile(std::filesystem::path path, File file) : path_(std::move(path)), file_(std::move(file)) {}
  void discard();

  std::filesystem::path path_;
  File file_;
  bool owned_ = true;
};

enum class FolderAccess {
  owner_only,  // only its owner may enter (on Windows a protected ACL: SYSTEM and Administrators)
  inherited,   // the rights its parent folder passes on
};

// A new folder named prefix + six random letters or digits inside `parent`, made by this call:
// an entry of the name, a link included, is never reused. It goes with everything in it when the
// value goes, unless it was kept.
class TempFolder {
 public:
  static OsResult<TempFolder> create(const std::filesystem::path& parent, std::string_view prefix,
                                     FolderAccess access);

  ~TempFolder();
  TempFolder(TempFolder&& other) noexcept;
  TempFolder& operator=(TempFolder&&) = delete;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // From here on the folder stays.
  void keep() { path_.clear(); }

 private:
  explicit TempFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Six random characters from A-Z, a-z and 0-9.
std::string random_name_part();

// Whether `name` is one that TempFile::create makes with this prefix and suffix, so that the
// leftovers of a writer that was killed can be told from everything else in the folder.
bool is_temp_file_name(std::string_view name, std::string_view prefix, std::string_view suffix);

// Replaces the file's content: the bytes go to a temporary file "." + the target's name + "." +
// six random characters + ".tmp" beside it, are flushed, and the temporary file is renamed
// over the target (which replaces a link there rather than following it).
OsResult<void> replace_file_content(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qn::platform
