/*
 * Replaces the assistant's own executable with the newest release. Local refusals come first, then
 * the signature check of the running copy, and only then are the checksum list and the program
 * downloaded. The same script runs three times, each launch copied from the one before with more
 * environment variables: signature check, full check, handover. The swap itself happens in the
 * third run, outside this process. Most refusals share the UPDATE_UNVERIFIED error, while
 * input/output failures keep their own.
 */
#include "upkeep/installer_update.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/bilingual.hpp"
#include "core/file_digest.hpp"
#include "core/file_error.hpp"
#include "core/log_writer.hpp"
#include "core/path_text.hpp"
#include "core/powershell_runner.hpp"
#include "core/product_config.hpp"
#include "core/settings_store.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "core/versions.hpp"
#include "core/window_flags.hpp"
#include "download/download_state.hpp"
#include "platform/file.hpp"
#include "platform/system_facts.hpp"
#include "platform/temporary_file.hpp"
#include "upkeep/handover_script.hpp"
#include "upkeep/release_checksum.hpp"
#include "upkeep/release_query.hpp"
#include "upkeep/update_script_cmd.hpp"

namespace qn::upkeep {
namespace {

namespace fs = std::filesystem;

constexpr Text k_unverified{"无法安全更新安装助手", "Cannot safely update the installer"};
constexpr Text k_unverified_hint{
    "仅支持同一有效签名的便携版。未签名、证书变化或安装版请从发布页手动更新。",
    "Requires a portable copy signed by the same valid certificate. For unsigned builds, certificate changes or setup "
    "installations use Releases."};

constexpr std::string_view k_staging_prefix = "Quillon-Installer-backup-";
constexpr std::string_view k_sums_name = "SHA256SUMS.txt";
constexpr std::uint64_t k_largest_update = 64ull * 1024 * 1024;

// Turns a failed condition into the one unverified-update error, so the caller does not learn
// which condition it was.
Result<void> refuse_unless(bool condition) {
  if (!condition) return std::unexpected(unverified_update_error());
  return {};
}

// A version that cannot be compared counts as not newer and is therefore refused.
bool is_newer_than_ours(std::string_view version) {
  const auto order = compare_versions(version, k_app_version);
  return order && *order == std::strong_ordering::greater;
}

// The folder or anything below it is the data directory's bin folder (the per-user copy).
bool lies_in_folder(fs::path folder, const fs::path& outer) {
  // Climbs from the folder towards the root and compares the whole path at each level. For
  // /data/bin/x and outer /data/bin, the first comparison fails and the parent matches. The two
  // exits below end the climb at the root or when the parent no longer changes.
  while (true) {
    if (same_path_components(folder.string(), outer.string())) return true;
    if (!folder.has_relative_path()) return false;
    const fs::path parent = folder.parent_path();
    if (parent == folder) return false;
    folder = parent;
  }
}

// symlink_status does not follow links, so a link whose target is gone still counts as an entry.
bool entry_exists(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

enum class ScriptWait { awaited, detached };

// The first two runs must exit with 0; the third is started and left to itself.
Result<void> run_update_script(platform::ProcessLaunch launch, ScriptWait wait) {
  auto program = resolve_powershell_executable();
  if (!program) return std::unexpected(file_error(program.error().text));
  launch.program = std::move(*program);
  // A detached run reports only whether PowerShell started; its exit status is not seen here.
  if (wait == ScriptWait::detached) {
    if (auto started = platform::start_detached(launch); !started) return std::unexpected(file_error(started.error().text));
    return {};
  }
  auto run = platform::run_and_capture(launch);
  if (!run) return std::unexpected(file_error(run.error().text));
  // A non-zero exit means that a check in the script threw, so it becomes the unverified error,
  // unlike a PowerShell that could not be run.
  return refuse_unless(run->status == 0);
}

// At most `cap` bytes of the body; the caller judges a full cap as too long.
template <class Sink>
Result<std::uint64_t> read_body(net::HttpStream& stream, std::uint64_t cap, Sink&& sink) {
  // Each read is limited to what is left of the cap, so the total cannot pass it. With a cap of
  // 70,000 and a full first block of 65,536 bytes, the next read asks for at most 4,464. A read of
  // zero bytes is the end of the body, and an error from the sink stops the loop.
  std::array<char, 64 * 1024> block{};
  std::uint64_t total = 0;
  while (total < cap) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), cap - total));
    auto count = stream.read(std::span(block.data(), want));
    if (!count) return std::unexpected(file_error(count.error().text));
    if (*count == 0) break;
    QN_TRY(sink(std::string_view(block.data(), *count)));
    total += *count;
  }
  return total;
}

Result<std::string> expected_digest(std::string_view version) {
  auto stream = QN_TRY(open_release_file(release_base_url(version), k_sums_name));
  std::string text;
  // The extra byte lets a list over the limit be told from one that fits it exactly.
  QN_TRY(read_body(*stream, k_checksum_list_limit + 1, [&text](std::string_view bytes) -> Result<void> {
    text.append(bytes);
    return {};
  }));
  if (!is_valid_utf8(text)) return std::unexpected(file_error(std::make_error_code(std::errc::illegal_byte_sequence)));
  auto digest = find_release_checksum(text);
  if (!digest) return std::unexpected(unverified_update_error());
  return *digest;
}

// update.exe in the staging folder: streamed, bounded, flushed, and its digest compared.
Result<fs::path> stage_release_executable(const platform::TempFolder& staging, std::string_view version,
                                          std::string_view expected) {
  const fs::path update = staging.path() / "update.exe";
  // The file is created before the request goes out, so a folder that cannot be written fails
  // without a download.
  auto file = QN_TRY(or_file_error(platform::open_file(update, platform::FileOpen::create_new)));
  auto stream = QN_TRY(open_release_file(release_base_url(version), k_release_program_name));
  const std::uint64_t copied = QN_TRY(read_body(*stream, k_largest_update + 1, [&file](std::string_view bytes) {
    return or_file_error(file.write_all(bytes));
  }));
  // A body over 64 MiB stops at one byte past the limit and is refused here, as is an empty one.
  QN_TRY(refuse_unless(copied > 0 && copied <= k_largest_update));
  // The digest is taken by reading the file back through its path, so all bytes must have left the
  // open handle first.
  QN_TRY(or_file_error(file.flush_to_disk()));
  QN_TRY(or_file_error(file.close()));
  const std::string digest = QN_TRY(hash_file_sha256(update));
  QN_TRY(refuse_unless(digest == expected));
  return update;
}

// Steps that need no network: the running copy may be updated to that version at all.
Result<void> check_update_allowed(App& app, std::string_view version) {
  QN_TRY(download::ensure_not_downloading(app));
  QN_TRY(refuse_unless(!platform::is_user_an_admin()));
  QN_TRY(refuse_unless(!auto_run_active()));
  // Checked before the version is used in release addresses and in the script's environment.
  QN_TRY(refuse_unless(is_valid_version(version)));
  return refuse_unless(is_newer_than_ours(version));
}

// A portable copy outside the per-user copy's folder: setup installations update themselves.
Result<fs::path> portable_executable(App& app) {
  auto own = platform::own_executable_path();
  if (!own) return std::unexpected(file_error(own.error().text));
  const fs::path folder = own->parent_path();
  QN_TRY(refuse_unless(!folder.empty()));
  QN_TRY(refuse_unless(!entry_exists(folder / "uninstall.exe")));
  const fs::path data_dir = QN_TRY(resolve_data_dir(app));
  QN_TRY(refuse_unless(!lies_in_folder(folder, data_dir / "bin")));
  return *own;
}

}  // namespace

CmdError unverified_update_error() {
  return CmdError{"UPDATE_UNVERIFIED", std::string(pick(k_unverified)), std::string(pick(k_unverified_hint))};
}

Result<void> update_installer(App& app, std::string_view version) {
  QN_TRY(check_update_allowed(app, version));
  // Only the newest release, and only while it is still the newest.
  QN_TRY(refuse_unless(fetch_latest_release() == version));
  const fs::path executable = QN_TRY(portable_executable(app));
  // This digest goes into the first launch and is inherited by the other two, so every run refers
  // to the same original file.
  const std::string old_digest = QN_TRY(hash_file_sha256(executable));
  const platform::ProcessLaunch signature_check =
      build_update_script_cmd(old_digest, executable, version, handover_script());
  // QN_UPDATE_NEW is not set yet, so this run only checks the running copy's signature. An
  // unsigned copy is refused before the checksum list or the program is fetched.
  QN_TRY(run_update_script(signature_check, ScriptWait::awaited));

  const std::string expected = QN_TRY(expected_digest(version));
  // The staging folder sits beside the executable because the script's File.Replace needs both
  // files on one volume; the backup lands there too.
  platform::TempFolder staging = QN_TRY(or_file_error(
      platform::TempFolder::create(executable.parent_path(), k_staging_prefix, platform::FolderAccess::inherited)));
  const fs::path update = QN_TRY(stage_release_executable(staging, version, expected));

  // The new path and digest make the script compare both copies. Without QN_UPDATE_APPLY it
  // returns after that and swaps nothing.
  platform::ProcessLaunch full_check = signature_check;
  full_check.env_set.emplace_back("QN_UPDATE_NEW", update.string());
  full_check.env_set.emplace_back("QN_UPDATE_HASH", expected);
  full_check.env_set.emplace_back("QN_UPDATE_PID", std::to_string(::getpid()));
  QN_TRY(run_update_script(full_check, ScriptWait::awaited));

  // Started only after the full check has passed. This run waits for the process id set above,
  // since the executable is to be replaced once this process has ended.
  platform::ProcessLaunch handover = full_check;
  handover.env_set.emplace_back("QN_UPDATE_APPLY", "yes");
  QN_TRY(run_update_script(handover, ScriptWait::detached));
  // The script owns the folder now: it keeps previous.exe there.
  staging.keep();
  write_log_line(app, "[self-update] signed replacement staged; original retained for rollback");
  // Success means that the handover has started, not that the file has been replaced. This
  // function does not end the process; if it is still running after the script's 30 seconds, the
  // script gives up before the swap.
  return {};
}

}  // namespace qn::upkeep
