/*
 * Assembles a bundle in one pass: export_offline_bundle finds the cached package, copies it into a
 * temporary folder inside the package directory, verifies that copy, adds the licence and the two
 * text files, and gives the folder its final name. The order matters, since the checksum list
 * hashes files already staged and the rename must come last. A failing step returns through QN_TRY
 * while the TempFolder still owns the staging folder. The formatting helpers at the end work from
 * their arguments alone.
 */
#include "upkeep/offline_export.hpp"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/arch.hpp"
#include "core/file_digest.hpp"
#include "core/file_error.hpp"
#include "core/pkg_dir.hpp"
#include "core/try.hpp"
#include "download/companion_files.hpp"
#include "install/offline_license.hpp"
#include "install/package_verification.hpp"
#include "install/staging_folder.hpp"
#include "platform/entry_facts.hpp"
#include "platform/file.hpp"
#include "platform/file_moves.hpp"
#include "platform/temporary_file.hpp"
#include "sources/package_files.hpp"

namespace qn::upkeep {
namespace {

namespace fs = std::filesystem;

CmdError missing_package_error() { return file_error(std::make_error_code(std::errc::no_such_file_or_directory)); }


Result<void> write_new_file(const fs::path& path, std::string_view content) {
  return or_file_error(platform::write_new_file(path, content));
}

// Keeps two failures apart: a cache check that itself fails passes its own error on, while a
// package that is simply absent becomes the no-such-file error.
Result<void> require_cached_package(const fs::path& package) {
  auto facts = QN_TRY(download::check_cache_file(package));
  if (!facts.present) return std::unexpected(missing_package_error());
  return {};
}

// The side file takes part in the copy's verification and is then taken out again: the
// bundle carries the checksum list instead.
Result<std::optional<fs::path>> copy_checksum_companion(const fs::path& package, const fs::path& staging) {
  // Swaps the extension, so Quillon-x64.msix is looked up as Quillon-x64.sha256.
  fs::path side = package;
  side.replace_extension("sha256");
  // The side file is optional: a missing one, a folder or a link gives an empty result, not an
  // error.
  if (platform::file_kind_no_follow(side) != platform::FileKind::regular) return std::optional<fs::path>();
  const fs::path copy = staging / side.filename();
  QN_TRY(or_file_error(install::copy_to_new_file(side, copy)));
  return std::optional<fs::path>(copy);
}

Result<std::string> write_bundle_texts(const fs::path& staging, const fs::path& package_copy, const install::VerifiedPackage& verified,
                                       std::string_view arch) {
  // Both digests are taken from the staged files, so the list describes what the bundle carries;
  // the licence must already be in the folder.
  auto package_digest = QN_TRY(hash_file_sha256(package_copy));
  auto license_digest = QN_TRY(hash_file_sha256(staging / k_bundle_license_name));
  const std::string name = package_copy.filename().string();
  QN_TRY(write_new_file(staging / k_bundle_sums_name, format_checksum_list(package_digest, name, license_digest)));
  QN_TRY(write_new_file(staging / k_bundle_readme_name, format_bundle_readme(verified.version, arch, name)));
  return name;
}

// Reuses the unique part of the staging name: .offline-ab12 for x64 at second 1700000000 becomes
// Quillon-offline-x64-1700000000-ab12. Source and target share a parent, so the rename stays
// within one directory.
Result<fs::path> name_bundle(const platform::TempFolder& staging, std::string_view arch) {
  const fs::path folder = staging.path().parent_path();
  const fs::path target =
      folder / bundle_folder_name(arch, unix_now(), offline_suffix(staging.path().filename().string()));
  if (platform::file_kind_no_follow(target) != platform::FileKind::missing) {
    return std::unexpected(file_error(std::make_error_code(std::errc::file_exists)));
  }
  // Still refuses to replace a folder that appeared after the check above.
  if (auto renamed = platform::rename_no_replace(staging.path(), target); !renamed) {
    return std::unexpected(file_error(renamed.error()));
  }
  return target;
}

}  // namespace

Result<nlohmann::json> export_offline_bundle(App& app, std::string_view arch) {
  auto pkg_dir = QN_TRY(resolve_pkg_dir(app));
  auto parsed = QN_TRY(parse_arch(arch));
  // Every name parse_arch gives has its package file.
  const std::string package_name =
      sources::package_file_name_for_token(arch_name(parsed)).value_or(fmt::format("Quillon-{}.msix", arch_name(parsed)));
  const fs::path package = pkg_dir / package_name;
  QN_TRY(require_cached_package(package));

  auto staging =
      QN_TRY(or_file_error(platform::TempFolder::create(pkg_dir, k_staging_prefix, platform::FolderAccess::inherited)));
  const fs::path copy = staging.path() / package_name;
  QN_TRY(or_file_error(install::copy_to_new_file(package, copy)));
  auto side = QN_TRY(copy_checksum_companion(package, staging.path()));

  // Verifies the staged copy, not the cache file, so a later change in the cache cannot alter what
  // was checked. The side file must still lie beside the copy at this point.
  auto verified = QN_TRY(install::verify_package_file(copy, arch));
  if (side) {
    std::error_code ignored;
    fs::remove(*side, ignored);
  }

  QN_TRY(install::fetch_offline_license(staging.path() / k_bundle_license_name));
  QN_TRY(write_bundle_texts(staging.path(), copy, verified, arch));
  auto bundle = QN_TRY(name_bundle(staging, arch));
  // Ownership is given up only once the rename has succeeded; an earlier return leaves the folder
  // to the TempFolder.
  staging.keep();
  return nlohmann::json{{"path", bundle.string()}, {"verified", install::serialize_package_identity(verified)}};
}

// A name without the prefix comes back unchanged; .offline-.offline-ab gives ab.
std::string offline_suffix(std::string_view staging_name) {
  while (staging_name.starts_with(k_staging_prefix)) staging_name.remove_prefix(k_staging_prefix.size());
  return std::string(staging_name);
}

std::uint64_t unix_seconds(std::chrono::system_clock::time_point when) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  // Clamped before the cast, because a negative count would wrap to a huge unsigned number.
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

std::uint64_t unix_now() { return unix_seconds(std::chrono::system_clock::now()); }

std::string bundle_folder_name(std::string_view arch, std::uint64_t seconds, std::string_view suffix) {
  return fmt::format("{}{}-{}-{}", k_bundle_prefix, arch, seconds, suffix);
}

std::string format_checksum_list(std::string_view package_digest, std::string_view package_name,
                                 std::string_view license_digest) {
  return fmt::format("{}  {}\n{}  {}\n", package_digest, package_name, license_digest, k_bundle_license_name);
}

std::string format_bundle_readme(std::string_view version, std::string_view arch, std::string_view package_name) {
  // Both languages at once: the reader of the bundle may not share the exporter's language.
  return fmt::format(
      "Quillon {0} ({1})\r\n"
      "在目标电脑上用安装助手打开 {2}。请将授权文件保留在同一目录。\r\n"
      "Open {2} with the installer on the target PC. Keep the license beside the package. Windows checks license "
      "applicability during provisioning.\r\n",
      version, arch, package_name);
}

}  // namespace qn::upkeep
