/*
 * Provisions a package for the whole machine from private copies. The package is copied into a
 * temporary staging folder and verified there, a licence is found or downloaded and copied beside
 * it, and both copies are handed to the deployment. The provisioned version is compared before the
 * costly steps, again before the running app is closed, and once more at the end as confirmation.
 * The staging folder and any downloaded licence are owned by local objects, which must live until
 * provisioning is over.
 */
#include "install/machine_provisioning.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/arch.hpp"
#include "core/bilingual.hpp"
#include "core/log_writer.hpp"
#include "core/pkg_dir.hpp"
#include "core/try.hpp"
#include "core/versions.hpp"
#include "install/deploy_services_repair.hpp"
#include "install/offline_license.hpp"
#include "install/package_verification.hpp"
#include "install/progress_steps.hpp"
#include "install/provisioned_packages.hpp"
#include "install/running_app.hpp"
#include "install/staging_folder.hpp"
#include "platform/entry_facts.hpp"
#include "platform/os_error.hpp"
#include "platform/temporary_file.hpp"

namespace qn::install {
namespace {

namespace fs = std::filesystem;

CmdError stage_error(Text message, const std::error_code& failure) {
  return cmd_error_with_hint("STAGE_FAILED", pick(message), platform::os_error_text(failure));
}

// A link to a regular file counts; a folder or a missing entry does not.
bool is_regular_entry(const fs::path& path) {
  return platform::file_kind_following_links(path) == platform::FileKind::regular;
}

// Works on its own copy of the path, so the caller's stays unchanged. "a.msix" with "sha256"
// becomes "a.sha256", since replace_extension adds the dot.
fs::path with_extension(fs::path path, std::string_view extension) {
  path.replace_extension(extension);
  return path;
}

// The package, and for the cached download its checksum, copied into the staging folder; the
// staged package.
Result<fs::path> stage_package(const MachineProvisioning& request, const platform::TempFolder& staging) {
  // The staged name is fixed, whatever the source file was called.
  fs::path staged = staging.path() / std::string(k_staged_package_name);
  if (auto copied = copy_to_new_file(request.package, staged); !copied) {
    return std::unexpected(stage_error({"无法将安装包复制到暂存目录", "Unable to copy package to staging folder"}, copied.error()));
  }
  if (!request.external_local) {
    // A chosen package's neighbours are the user's own; its copy is verified without one.
    const fs::path checksum = with_extension(request.package, "sha256");
    // A missing checksum is passed over without an error, but one that exists and cannot be copied
    // ends the run. It takes the staged package's name, so that it lies beside the copy as the
    // original did.
    if (is_regular_entry(checksum)) {
      if (auto copied = copy_to_new_file(checksum, with_extension(staged, "sha256")); !copied) {
        return std::unexpected(stage_error({"无法将校验记录复制到暂存目录", "Unable to stage package checksum file"}, copied.error()));
      }
    }
  }
  return staged;
}

// The staged copy is what the deployment reads, so it is the copy that is verified, and it
// must still be the version an update check announced.
Result<VerifiedPackage> verify_staged_package(App& app, const fs::path& staged, const MachineProvisioning& request) {
  emit_install_step(app, k_step_verifying_staged);
  VerifiedPackage verified = QN_TRY(verify_package_file(staged, detect_cpu_arch()));
  // Without an expected version, whatever version was verified is accepted. A comparison that
  // gives no result counts as a mismatch.
  if (request.expected_version &&
      compare_versions(*request.expected_version, verified.version) != std::strong_ordering::equal) {
    return std::unexpected(package_version_changed_error());
  }
  write_log_line(app, fmt::format("[install] verified staged {} {} ({} bytes, external_local={})", verified.identity,
                                  verified.version, verified.size, request.external_local));
  return verified;
}

// The licence copied beside the staged package; the staged licence.
Result<fs::path> stage_license(const LicenseSource& license, const platform::TempFolder& staging) {
  fs::path staged = staging.path() / std::string(k_staged_license_name);
  if (auto copied = copy_to_new_file(license.path, staged); !copied) {
    return std::unexpected(stage_failed_error(platform::os_error_text(copied.error())));
  }
  return staged;
}

// The version read back after provisioning: anything else is an unconfirmed provisioning.
Result<ProvisionOutcome> confirm_provisioned(const std::string& version) {
  // A failed query returns its own error; only a completed comparison that answers false becomes
  // PROVISION_UNCONFIRMED, with the wanted version as hint.
  if (!QN_TRY(compare_provisioned_version(version))) {
    return std::unexpected(cmd_error_with_hint("PROVISION_UNCONFIRMED", pick({"无法确认整机预置版本", "Could not confirm provisioned version"}),
                                               version));
  }
  return ProvisionOutcome{version, false};
}

}  // namespace

CmdError stage_failed_error(std::string system_error_text) {
  return cmd_error_with_hint("STAGE_FAILED", pick({"无法准备离线授权文件", "Unable to stage offline license file"}),
                             std::move(system_error_text));
}

CmdError package_version_changed_error() {
  return make_cmd_error("PACKAGE_VERSION_CHANGED",
                        pick({"签名包版本与检查结果不匹配", "Verified package version differs from the update check"}),
                        pick({"已保留安装包，请重新检查更新。", "The package was kept. Check for updates again."}));
}

// Looks beside a package the user chose, then in the package folder, and downloads only when
// neither has a licence. The second member of the result is empty for a licence found on disk and
// owns the temporary file for a downloaded one, so the result must be kept until the licence has
// been staged.
Result<LicenseSource> stage_offline_license(App& app, const fs::path& package, bool external_local) {
  if (external_local) {
    fs::path beside = package.parent_path() / std::string(k_staged_license_name);
    if (is_regular_entry(beside)) return LicenseSource{std::move(beside), std::nullopt};
  }
  const fs::path pkg_dir = QN_TRY(resolve_pkg_dir(app));
  fs::path kept = pkg_dir / std::string(k_staged_license_name);
  if (is_regular_entry(kept)) return LicenseSource{std::move(kept), std::nullopt};

  emit_install_step(app, k_step_fetching_license);
  auto temp = platform::TempFile::create(pkg_dir, ".tmp", ".xml");
  if (!temp) {
    return std::unexpected(cmd_error_with_hint("IO_ERROR", pick({"无法创建临时授权文件", "Could not create temporary license"}),
                                               platform::os_error_text(temp.error())));
  }
  (void)temp->file().close();
  // The handle is closed by now because the download is given only the path. If it fails, the
  // temporary file is still owned by temp and goes with it.
  QN_TRY(fetch_offline_license(temp->path()));
  // The path is taken before temp is moved from, as the moved-from object can no longer be asked
  // for it.
  fs::path path = temp->path();
  return LicenseSource{std::move(path), std::move(*temp)};
}

Result<ProvisionOutcome> provision_for_machine(App& app, const MachineProvisioning& request) {
  // Held to the end of the function, because provisioning reads the package and the licence from
  // this folder.
  const platform::TempFolder staging = QN_TRY(create_staging_folder(program_data_folder()));
  emit_install_step(app, k_step_staging);
  const fs::path staged = QN_TRY(stage_package(request, staging));
  const VerifiedPackage verified = QN_TRY(verify_staged_package(app, staged, request));
  // Returning here spares an already provisioned machine the licence download, the service repair
  // and the closing of the app.
  if (QN_TRY(compare_provisioned_version(verified.version))) return ProvisionOutcome{verified.version, true};
  // Asked before the licence is fetched, so a refusal costs no download. An undetermined state
  // does not stop the run.
  QN_TRY(app_running_error({.force_shutdown = request.force_shutdown, .undetermined_counts_as_running = false}));

  // Declared after the staging folder, so a downloaded licence goes first.
  const LicenseSource license = QN_TRY(stage_offline_license(app, request.package, request.external_local));
  const fs::path staged_license = QN_TRY(stage_license(license, staging));
  emit_install_step(app, k_step_user_registration_skipped);
  emit_install_step(app, k_step_provisioning);
  // Comes before the app is closed, so a refused or failed repair leaves the user's app open.
  QN_TRY(repair_deploy_services(app, request.allow_repair));
  if (request.force_shutdown) {
    // Closing the user's app cannot be undone: only when there is still something to provision.
    if (QN_TRY(compare_provisioned_version(verified.version))) return ProvisionOutcome{verified.version, true};
    // The last step before provisioning: a failure in staging, verification, licence or repair has
    // returned by now without closing anything.
    QN_TRY(close_running_app());
  }
  // Gets the staged paths, not the originals, so a change to the source file after verification
  // has no effect on what is deployed.
  QN_TRY(provision_with_retry(app, request.allow_repair, staged, staged_license));
  return confirm_provisioned(verified.version);
}

}  // namespace qn::install
