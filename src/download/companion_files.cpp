#include "download/companion_files.hpp"

#include <nlohmann/json.hpp>

#include "core/bilingual.hpp"
#include "core/file_error.hpp"
#include "core/json_document.hpp"
#include "core/text_util.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "download/companion_paths.hpp"
#include "download/companion_temp.hpp"
#include "download/segments_readings.hpp"
#include "platform/entry_facts.hpp"
#include "platform/file.hpp"
#include "platform/file_moves.hpp"
#include "platform/os_error.hpp"

namespace qn::download {
namespace {

constexpr Text k_save_failed{"无法保存下载文件", "Failed to save download"};
constexpr Text k_not_regular{"只能操作普通缓存文件", "Only regular cache files may be used"};

bool is_missing(const std::error_code& error) { return error == std::errc::no_such_file_or_directory; }

}  // namespace

CmdError make_save_error(const std::error_code& failure) {
  return CmdError{"IO_ERROR", std::string(pick(k_save_failed)), platform::os_error_text(failure)};
}

CmdError bad_cache_path_error() { return CmdError{"BAD_PATH", std::string(pick(k_not_regular)), ""}; }

Result<CacheFileFacts> check_cache_file(const std::filesystem::path& path) {
  auto facts = platform::entry_facts_no_follow(path);
  if (!facts) {
    if (is_missing(facts.error())) return CacheFileFacts{.present = false, .size = 0};
    return std::unexpected(file_error(facts.error()));
  }
  // A pipe or device under a cache name would block or swallow the bytes; it is refused like
  // a folder or a link.
  if (facts->kind != platform::FileKind::regular) return std::unexpected(bad_cache_path_error());
  return CacheFileFacts{.present = true, .size = facts->size};
}

Result<CompletePackage> find_complete_package(const std::filesystem::path& package) {
  const CompanionPaths paths = companion_paths(package);
  auto file = QN_TRY(check_cache_file(paths.package));
  for (const auto* companion : {&paths.etag, &paths.sha256}) {
    QN_TRY(check_cache_file(*companion));
  }
  auto part = QN_TRY(check_cache_file(paths.part));
  return CompletePackage{.complete = file.present && file.size != 0 && !part.present, .size = file.size};
}

std::uint64_t count_partial_bytes(const std::filesystem::path& package) {
  const CompanionPaths paths = companion_paths(package);
  auto part = platform::entry_facts_no_follow(paths.part);
  if (!part || part->kind != platform::FileKind::regular) return 0;
  const SegmentsFileRead segments = read_segments_file(paths.segments);
  switch (segments.state) {
    case SegmentsFileRead::State::missing: return part->size;
    case SegmentsFileRead::State::failed: return 0;
    case SegmentsFileRead::State::present: return counted_saved_bytes(segments.bytes, part->size);
  }
  return 0;
}

void reset_partial_files(const std::filesystem::path& package) {
  const CompanionPaths paths = companion_paths(package);
  for (const auto* path : {&paths.part, &paths.part_etag, &paths.segments}) (void)platform::remove_file(*path);
}

std::optional<std::string> read_sidecar(const std::filesystem::path& path) {
  auto bytes = platform::read_whole_file(path, k_max_document_bytes);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  const std::string_view trimmed = trim_ws(*bytes);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> read_validator(const std::filesystem::path& package) {
  const CompanionPaths paths = companion_paths(package);
  if (auto validator = read_sidecar(paths.part_etag)) return validator;
  if (platform::entry_facts_no_follow(paths.package)) return std::nullopt;
  return read_sidecar(paths.etag);
}

std::expected<void, std::error_code> write_companion(const std::filesystem::path& path, std::string_view content) {
  auto temp = QN_TRY(create_companion_temp(path));
  QN_TRY(temp.write(content));
  QN_TRY(temp.flush_to_disk());
  return temp.persist(path);
}

std::expected<void, std::error_code> remove_if_present(const std::filesystem::path& path) {
  auto removed = platform::remove_file(path);
  if (!removed && !is_missing(removed.error())) return removed;
  return {};
}

}  // namespace qn::download
