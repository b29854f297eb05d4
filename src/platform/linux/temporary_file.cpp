#include "platform/temporary_file.hpp"

#include <chrono>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "platform/file_moves.hpp"

namespace qn::platform {
namespace {

constexpr std::string_view k_name_characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t k_name_part_length = 6;
// With 62^6 names a collision is rare; a folder that keeps answering "exists" is broken.
constexpr int k_create_attempts = 64;

std::uint64_t random_seed() {
  try {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (...) {
    // No entropy source: the clock still differs between attempts and processes enough for
    // names that are checked for collisions anyway.
    return static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  }
}

}  // namespace

std::string random_name_part() {
  std::mt19937_64 generator(random_seed());
  std::uniform_int_distribution<std::size_t> pick(0, k_name_characters.size() - 1);
  std::string part;
  for (std::size_t i = 0; i < k_name_part_length; ++i) part += k_name_characters[pick(generator)];
  return part;
}

bool is_temp_file_name(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (name.size() != prefix.size() + k_name_part_length + suffix.size()) return false;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  const std::string_view part = name.substr(prefix.size(), k_name_part_length);
  return part.find_first_not_of(k_name_characters) == std::string_view::npos;
}

OsResult<TempFile> TempFile::create(const std::filesystem::path& folder, std::string_view prefix,
                                    std::string_view suffix) {
  std::error_code last = std::make_error_code(std::errc::file_exists);
  for (int attempt = 0; attempt < k_create_attempts; ++attempt) {
    auto path = folder / fmt::format("{}{}{}", prefix, random_name_part(), suffix);
    auto file = open_file(path, FileOpen::create_new);
    if (file) return TempFile(std::move(path), std::move(*file));
    last = file.error();
    if (last != std::errc::file_exists) break;
  }
  return std::unexpected(last);
}

TempFile::~TempFile() { discard(); }

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)), file_(std::move(other.file_)), owned_(std::exchange(other.owned_, false)) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    discard();
    path_ = std::move(other.path_);
    file_ = std::move(other.file_);
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

void TempFile::discard() {
  (void)file_.close();
  if (owned_) (void)remove_file(path_);
  owned_ = false;
}

OsResult<void> TempFile::persist(const std::filesystem::path& target) {
  if (auto closed = file_.close(); !closed) return closed;
  if (auto moved = replace_file(path_, target); !moved) return moved;
  owned_ = false;
  return {};
}

OsResult<std::filesystem::path> TempFile::keep() {
  if (auto closed = file_.close(); !closed) return std::unexpected(closed.error());
  owned_ = false;
  return path_;
}

OsResult<TempFolder> TempFolder::create(const std::filesystem::path& parent, std::string_view prefix,
                                        FolderAccess access) {
  std::error_code last = std::make_error_code(std::errc::file_exists);
  for (int attempt = 0; attempt < k_create_attempts; ++attempt) {
    auto path = parent / fmt::format("{}{}", prefix, random_name_part());
    auto made = access == FolderAccess::owner_only ? create_private_directory(path) : create_new_directory(path);
    if (made) return TempFolder(std::move(path));
    last = made.error();
    if (last != std::errc::file_exists) break;
  }
  return std::unexpected(last);
}

TempFolder::~TempFolder() {
  if (!path_.empty()) (void)remove_tree(path_);
}

TempFolder::TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}

OsResult<void> replace_file_content(const std::filesystem::path& path, std::string_view bytes) {
  auto temp = TempFile::create(path.parent_path(), "." + path.filename().string() + ".", ".tmp");
  if (!temp) return std::unexpected(temp.error());
  if (auto written = temp->write(bytes); !written) return written;
  if (auto flushed = temp->flush_to_disk(); !flushed) return flushed;
  return temp->persist(path);
}

}  // namespace qn::platform
