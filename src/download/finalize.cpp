#include "download/finalize.hpp"

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/file_digest.hpp"
#include "core/text_util.hpp"
#include "core/try.hpp"
#include "download/companion_files.hpp"
#include "download/companion_paths.hpp"
#include "platform/entry_facts.hpp"
#include "platform/file_moves.hpp"
#include "sources/store_cache.hpp"

namespace qn::download {
namespace {

constexpr Text k_size_mismatch{"下载文件大小与微软商店目录不一致", "Downloaded file size does not match Microsoft Store metadata"};
constexpr Text k_digest_mismatch{"安装包 SHA-256 校验未通过", "Package SHA-256 verification failed"};
constexpr Text k_digest_hint{"下载数据与微软商店官方摘要不一致，已自动清理损坏分片，请重新下载。",
                             "Downloaded bytes did not match the official Microsoft Store SHA-256 digest. Corrupted "
                             "partial files were removed; please retry."};

// The Store's own check of the finished part file; the validator of a passing file is its
// Store cache key.
Result<std::string> check_store_file(const CompanionPaths& paths, const sources::StoreDownload& store) {
  auto part = platform::entry_facts_no_follow(paths.part);
  if (!part) return std::unexpected(make_save_error(part.error()));
  if (part->kind != platform::FileKind::regular) return std::unexpected(bad_cache_path_error());
  if (part->size != store.size) {
    reset_partial_files(paths.package);
    return std::unexpected(CmdError{"HASH_MISMATCH", std::string(pick(k_size_mismatch)),
                                    fmt::format("expected {} bytes, got {} bytes", store.size, part->size)});
  }
  auto digest = QN_TRY(hash_file_sha256(paths.part));
  if (digest.size() != store.sha256.size() || !equals_ascii_ci(digest, store.sha256)) {
    reset_partial_files(paths.package);
    return std::unexpected(
        CmdError{"HASH_MISMATCH", std::string(pick(k_digest_mismatch)), std::string(pick(k_digest_hint))});
  }
  return sources::store_cache_key(store);
}

}  // namespace

Result<void> finalize_download(const std::filesystem::path& package, const std::optional<sources::StoreDownload>& store) {
  const CompanionPaths paths = companion_paths(package);
  std::optional<std::string> validator;
  if (store) {
    auto checked = QN_TRY(check_store_file(paths, *store));
    validator = std::move(checked);
  } else {
    validator = read_validator(package);
  }

  if (auto moved = platform::replace_file(paths.part, paths.package); !moved) {
    return std::unexpected(make_save_error(moved.error()));
  }

  // From here on the package is in place; a companion that cannot be written only costs a
  // later freshness check or resume.
  (void)remove_if_present(paths.segments);
  (void)remove_if_present(paths.etag);
  if (validator) (void)write_companion(paths.etag, *validator);
  if (store) {
    (void)write_companion(paths.sha256, store->sha256);
  } else {
    (void)remove_if_present(paths.sha256);
  }
  (void)remove_if_present(paths.part_etag);
  return {};
}

}  // namespace qn::download
