#include "install/verify_command.hpp"

#include <filesystem>

#include <fmt/format.h>

#include "core/arch.hpp"
#include "core/history.hpp"
#include "core/log_writer.hpp"
#include "core/pending.hpp"
#include "core/run_paths.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "sources/package_files.hpp"

namespace qn::install {
namespace {

constexpr std::string_view k_default_mode = "guided";
constexpr std::string_view k_download_mode = "download";

struct PackageChoice {
  std::filesystem::path path;
  bool external_local = false;
};

Result<PackageChoice> choose_package(App& app, std::string_view mode, Arch arch) {
  if (mode != k_download_mode) {
    if (auto local = read_local_msix(app)) return PackageChoice{std::move(*local), true};
  }
  const std::string_view token = mode == k_download_mode ? arch_name(arch) : detect_cpu_arch();
  auto cached = QN_TRY(sources::package_file_for_arch(app, token));
  return PackageChoice{std::move(cached.path), false};
}

}  // namespace

Result<VerifiedPackage> verify_package(App& app, const VerifyPackageArgs& args) {
  const std::string mode = args.mode.value_or(std::string(k_default_mode));
  const bool download_mode = mode == k_download_mode;

  auto arch = QN_TRY(parse_arch(download_mode && args.arch ? std::optional<std::string_view>(*args.arch) : std::nullopt));
  auto choice = QN_TRY(choose_package(app, mode, arch));

  if (!choice.external_local) save_pending(app, arch_name(arch), mode, "verify");
  const std::string path_text = from_utf8_lossy(choice.path.string());
  write_log_line(app, fmt::format("[verify] {} (external_local={})", path_text, choice.external_local));

  auto verified = verify_package_file(choice.path, arch_name(arch));
  if (!verified) {
    const CmdError& error = verified.error();
    record_history(app, "verify", "failed", std::nullopt, error.code);
    write_log_line(app, fmt::format("[verify] failed: {} {}", display_cmd_error(error), error.hint));
    return std::unexpected(error);
  }
  if (download_mode) (void)clear_pending(app);
  write_log_line(app, fmt::format("[verify] ok: {} {} ({} bytes, issuer {})", verified->identity, verified->version,
                                  verified->size, verified->issuer));
  return verified;
}

}  // namespace qn::install
