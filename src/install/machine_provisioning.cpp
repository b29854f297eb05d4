#include "install/machine_provisioning.hpp"

#include <fmt/format.h>

#include "core/arch.hpp"
#include "core/bilingual.hpp"
#include "core/log_writer.hpp"
#include "core/pkg_dir.hpp"
#include "core/versions.hpp"
#include "install/deploy_services_repair.hpp"
#include "install/offline_license.hpp"
#include "install/package_verification.hpp"
#include "install/progress_steps.hpp"
#include "install/provisioned_packages.hpp"
#include "install/running_app.hpp"
#include "install/staging_folder.hpp"
#include "platform/file_attributes.hpp"
#include "platform/os_error.hpp"

namespace qn {
namespace {

namespace fs = std::filesystem;

CmdError stage_error(Text message, const std::error_code& failure) {
  return cmd_error_with_hint("STAGE_FAILED", pick(message), platform::os_error_text(failure));
}

bool is_regular_entry(const fs::path& path) {
  return platform::file_kind_following_links(path) == platform::FileKind::regular;
}

fs::path with_extension(fs::path path, std::string_view extension) {
  path.replace_extension(extension);
  return path;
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

Result<LicenseSource> stage_offline_license(App& app, const fs::path& package, bool external_local) {
  if (external_local) {
    fs::path beside = package.parent_path() / std::string(k_staged_license_name);
    if (is_regular_entry(beside)) return LicenseSource{std::move(beside), std::nullopt};
  }
  auto pkg_dir = resolve_pkg_dir(app);
  if (!pkg_dir) return std::unexpected(pkg_dir.error());
  fs::path kept = *pkg_dir / std::string(k_staged_license_name);
  if (is_regular_entry(kept)) return LicenseSource{std::move(kept), std::nullopt};

  emit_install_step(app, k_step_fetching_license);
  auto temp = TempFile::create(*pkg_dir, ".tmp", ".xml");
  if (!temp) {
    return std::unexpected(cmd_error_with_hint("IO_ERROR", pick({"无法创建临时授权文件", "Could not create temporary license"}),
                                               platform::os_error_text(temp.error())));
  }
  (void)temp->file().close();
  if (auto fetched = fetch_offline_license(temp->path()); !fetched) return std::unexpected(fetched.error());
  fs::path path = temp->path();
  return LicenseSource{std::move(path), std::move(*temp)};
}

Result<ProvisionOutcome> provision_for_machine(App& app, const MachineProvisioning& request) {
  auto staging = StagingFolder::create(program_data_folder());
  if (!staging) return std::unexpected(staging.error());
  emit_install_step(app, k_step_staging);

  const fs::path staged = staging->path() / std::string(k_staged_package_name);
  if (auto copied = copy_to_new_file(request.package, staged); !copied) {
    return std::unexpected(stage_error({"无法将安装包复制到暂存目录", "Unable to copy package to staging folder"}, copied.error()));
  }
  if (!request.external_local) {
    // A chosen package's neighbours are the user's own; its copy is verified without one.
    const fs::path checksum = with_extension(request.package, "sha256");
    if (is_regular_entry(checksum)) {
      if (auto copied = copy_to_new_file(checksum, with_extension(staged, "sha256")); !copied) {
        return std::unexpected(stage_error({"无法将校验记录复制到暂存目录", "Unable to stage package checksum file"}, copied.error()));
      }
    }
  }

  emit_install_step(app, k_step_verifying_staged);
  auto verified = verify_package_file(staged, detect_cpu_arch());
  if (!verified) return std::unexpected(verified.error());
  if (request.expected_version &&
      compare_versions(*request.expected_version, verified->version) != std::strong_ordering::equal) {
    return std::unexpected(package_version_changed_error());
  }
  write_log_line(app, fmt::format("[install] verified staged {} {} ({} bytes, external_local={})", verified->identity,
                                  verified->version, verified->size, request.external_local));

  auto provisioned = compare_provisioned_version(verified->version);
  if (!provisioned) return std::unexpected(provisioned.error());
  if (*provisioned) return ProvisionOutcome{verified->version, true};
  if (auto gate = app_running_error(request.force_shutdown, false); !gate) return std::unexpected(gate.error());

  auto license = stage_offline_license(app, request.package, request.external_local);
  if (!license) return std::unexpected(license.error());
  const fs::path staged_license = staging->path() / std::string(k_staged_license_name);
  if (auto copied = copy_to_new_file(license->path, staged_license); !copied) {
    return std::unexpected(stage_failed_error(platform::os_error_text(copied.error())));
  }

  emit_install_step(app, k_step_user_registration_skipped);
  emit_install_step(app, k_step_provisioning);
  if (auto repaired = repair_deploy_services(app, request.allow_repair); !repaired) return std::unexpected(repaired.error());
  if (request.force_shutdown) {
    auto again = compare_provisioned_version(verified->version);
    if (!again) return std::unexpected(again.error());
    if (*again) return ProvisionOutcome{verified->version, true};
    if (auto closed = close_running_app(); !closed) return std::unexpected(closed.error());
  }
  if (auto added = provision_with_retry(app, request.allow_repair, staged, staged_license); !added) {
    return std::unexpected(added.error());
  }

  auto confirmed = compare_provisioned_version(verified->version);
  if (!confirmed) return std::unexpected(confirmed.error());
  if (!*confirmed) {
    return std::unexpected(cmd_error_with_hint("PROVISION_UNCONFIRMED", pick({"无法确认整机预置版本", "Could not confirm provisioned version"}),
                                               verified->version));
  }
  return ProvisionOutcome{verified->version, false};
}

}  // namespace qn
