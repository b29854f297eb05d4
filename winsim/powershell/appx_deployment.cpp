#include "appx_deployment.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "deployment_checks.hpp"
#include "file_signature.hpp"
#include "package_manifest.hpp"
#include "platform/ascii_case.hpp"
#include "platform/disk_space.hpp"
#include "platform/env.hpp"
#include "platform/registry.hpp"
#include "script_form.hpp"
#include "sim_store.hpp"
#include "state/appx_packages.hpp"
#include "state/processes.hpp"
#include "state/publisher_id.hpp"
#include "system_version.hpp"

namespace winsim::powershell {
namespace {

namespace platform = qn::platform;

constexpr std::string_view k_cmdlet = "Add-AppxPackage";
constexpr std::string_view k_activity = "5f1c2a9e-3b7d-4e60-9a41-0c8d2e7b6f13";

constexpr std::string_view k_service_disabled = "0x80070422";
constexpr std::string_view k_cannot_open = "0x80073CF0";
constexpr std::string_view k_not_signed = "0x800B0100";
constexpr std::string_view k_untrusted_root = "0x800B0109";
constexpr std::string_view k_sideloading_refused = "0x80073CFF";
constexpr std::string_view k_higher_version = "0x80073D06";
constexpr std::string_view k_in_use = "0x80073D02";

using platform::ascii_lower;

std::optional<std::uint64_t> machine_dword(std::string_view key, std::string_view name) {
  auto value = platform::read_registry_value(platform::Hive::local_machine, key, name);
  if (!value || (value->type != platform::RegType::dword && value->type != platform::RegType::dword_big_endian)) {
    return std::nullopt;
  }
  return value->number;
}

bool service_unavailable(std::string_view service) {
  const std::string key = fmt::format("SYSTEM\\CurrentControlSet\\Services\\{}", service);
  if (!platform::registry_key_exists(platform::Hive::local_machine, key)) return true;
  return machine_dword(key, "Start") == 4u;
}

// A Group Policy value decides alone; without one the machine's own switch does.
bool sideloading_refused() {
  if (auto policy = machine_dword("SOFTWARE\\Policies\\Microsoft\\Windows\\Appx", "AllowAllTrustedApps")) {
    return *policy == 0;
  }
  return machine_dword("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\AppModelUnlock", "AllowAllTrustedApps") == 0u;
}

std::optional<ScriptReply> signature_failure(const qn::world::SignatureCheck& signature, std::string_view cmdlet) {
  if (signature.status == "Valid") return std::nullopt;
  if (signature.status == "NotSigned") {
    return cmdlet_deployment_failure(cmdlet, k_not_signed, "The app package must be digitally signed for signature validation.");
  }
  if (signature.status == "UnknownError") {
    return cmdlet_deployment_failure(cmdlet, k_untrusted_root,
                              "A certificate chain processed, but terminated in a root certificate which is not "
                              "trusted by the trust provider.");
  }
  return cmdlet_deployment_failure(cmdlet, k_cannot_open, fmt::format("Package could not be opened. ({})", signature.detail));
}

ScriptReply refused(std::string_view cmdlet, const DeploymentRefusal& refusal) {
  return cmdlet_deployment_failure(cmdlet, refusal.hresult, refusal.text, refusal.detail);
}

std::optional<std::string> machine_cpu() {
  auto cpu = qn::platform::sim::machine_fact("cpu");
  if (!cpu || !cpu->is_string()) return std::nullopt;
  return cpu->get<std::string>();
}

std::uint64_t machine_build() {
  auto build = qn::platform::sim::machine_fact("build");
  return build && build->is_number_unsigned() ? build->get<std::uint64_t>() : 0;
}

// Windows unpacks packages under the system drive's Program Files\WindowsApps.
std::optional<std::uint64_t> system_drive_free_space() {
  std::string drive = platform::get_env("SystemDrive").value_or("");
  const bool is_drive = drive.size() == 2 && std::isalpha(static_cast<unsigned char>(drive[0])) && drive[1] == ':';
  if (!is_drive) drive = "C:";
  return platform::free_disk_space(drive + "\\");
}

// The package as the deployment names it: architecture in lower case, neutral when none.
std::optional<AppxPackage> package_of(const PackageIdentity& identity) {
  const std::string arch = identity.architecture.empty() ? "neutral" : ascii_lower(identity.architecture);
  return package_from_full_name(
      fmt::format("{}_{}_{}__{}", identity.name, identity.version, arch, publisher_id_of(identity.publisher)));
}

bool is_process_of_family(const SimProcess& process, const AppxPackage& package) {
  const std::string pattern = fmt::format("*\\WindowsApps\\{}_*__{}\\*", package.name, package.publisher_id);
  return !process.image.empty() && ps_like(process.image, pattern).value_or(false);
}

}  // namespace

ScriptReply deployment_failure(std::string_view hresult, std::string_view text) {
  return cmdlet_deployment_failure(k_cmdlet, hresult, text);
}

ScriptReply cmdlet_deployment_failure(std::string_view cmdlet, std::string_view hresult, std::string_view text,
                                      std::string_view detail) {
  std::string err = ps_line(fmt::format("{} : Deployment failed with HRESULT: {}, {}", cmdlet, hresult, text));
  if (!detail.empty()) err += ps_line(detail);
  err += ps_line(fmt::format("NOTE: For additional information, look for [ActivityId] {} in the Event Log or use the "
                             "command line Get-AppPackageLog -ActivityID {}",
                             k_activity, k_activity));
  return ScriptReply{1, "", std::move(err)};
}

std::expected<void, ScriptReply> check_staging_space(const DeployablePackage& package, std::string_view cmdlet) {
  if (auto refusal = space_refusal(package.unpacked_size, system_drive_free_space())) {
    return std::unexpected(refused(cmdlet, *refusal));
  }
  return {};
}

std::expected<DeployablePackage, ScriptReply> check_deployable(const std::filesystem::path& machine,
                                                        std::string_view script_name, std::string_view cmdlet,
                                                        const std::filesystem::path& package) {
  const auto failure = [cmdlet](std::string_view hresult, std::string_view text) {
    return cmdlet_deployment_failure(cmdlet, hresult, text);
  };
  struct stat facts {};
  if (package.empty() || ::stat(package.c_str(), &facts) != 0) {
    return std::unexpected(
        ps_error(fmt::format("{} : Cannot find path '{}' because it does not exist.", cmdlet, package.string())));
  }
  if (!S_ISREG(facts.st_mode)) {
    return std::unexpected(script_misfit(script_name, fmt::format("its path {} is not a regular file", package.string())));
  }
  if (service_unavailable("AppXSvc") || service_unavailable("ClipSVC")) {
    return std::unexpected(failure(
        k_service_disabled,
        "The service cannot be started, either because it is disabled or because it has no enabled devices "
        "associated with it."));
  }

  auto manifest = read_package_manifest(package);
  if (!manifest) return std::unexpected(failure(k_cannot_open, "Package could not be opened. (" + manifest.error() + ")"));
  const PackageIdentity& identity = manifest->identity;
  auto signature = read_file_signature(machine, script_name, cmdlet, package);
  if (!signature) return std::unexpected(signature.error());
  if (auto refused = signature_failure(*signature, cmdlet)) return std::unexpected(*refused);
  if (auto refusal = publisher_refusal(identity.publisher, signature->subject)) {
    return std::unexpected(refused(cmdlet, *refusal));
  }
  if (sideloading_refused()) {
    return std::unexpected(failure(
        k_sideloading_refused,
        "To install this application you need either a Windows developer license or a sideloading-enabled system."));
  }

  auto incoming = package_of(identity);
  auto incoming_version = as_system_version(identity.version);
  if (!incoming || !incoming_version) {
    return std::unexpected(failure(k_cannot_open, "Package could not be opened. (its identity is invalid)"));
  }
  if (auto refusal = processor_refusal(identity.architecture, machine_cpu(), machine_build())) {
    return std::unexpected(refused(cmdlet, *refusal));
  }
  incoming->app_ids = std::move(manifest->app_ids);
  return DeployablePackage{.package = std::move(*incoming), .unpacked_size = manifest->unpacked_size};
}

std::expected<void, ScriptReply> add_appx_package(const std::filesystem::path& machine, std::string_view script_name,
                                                  const std::filesystem::path& package, bool force_shutdown) {
  auto checked = check_deployable(machine, script_name, k_cmdlet, package);
  if (!checked) return std::unexpected(checked.error());
  auto incoming = std::optional<AppxPackage>(checked->package);
  auto incoming_version = as_system_version(incoming->version);
  const std::string user = qn::platform::sim::current_user();
  auto registered = user_packages(machine, user);
  if (!registered) return std::unexpected(script_misfit(script_name, registered.error()));

  std::vector<AppxPackage> replaced;
  bool already_registered = false;
  for (const auto& existing : *registered) {
    if (!platform::equals_ascii_ci(existing.family_name, incoming->family_name)) continue;
    if (existing.full_name == incoming->full_name) {
      already_registered = true;
      continue;
    }
    if (auto version = as_system_version(existing.version); version && *version > *incoming_version) {
      return std::unexpected(deployment_failure(
          k_higher_version,
          "The package could not be installed because a higher version of this package is already installed."));
    }
    replaced.push_back(existing);
  }
  if (already_registered && replaced.empty()) return {};  // nothing to do
  if (auto room = check_staging_space(*checked, k_cmdlet); !room) return std::unexpected(room.error());

  if (!replaced.empty()) {
    auto processes = list_processes(machine);
    if (!processes) return std::unexpected(script_misfit(script_name, processes.error()));
    const bool running = std::any_of(processes->begin(), processes->end(),
                                     [&](const SimProcess& process) { return is_process_of_family(process, *incoming); });
    if (running && !force_shutdown) {
      return std::unexpected(deployment_failure(
          k_in_use, "The package could not be installed because resources it modifies are currently in use."));
    }
    if (running) {
      auto ended = end_processes(machine, [&](const SimProcess& process) { return is_process_of_family(process, *incoming); });
      if (!ended) return std::unexpected(script_misfit(script_name, ended.error()));
    }
  }
  for (const auto& old : replaced) {
    if (auto removed = unregister_package(machine, user, old.full_name); !removed) {
      return std::unexpected(script_misfit(script_name, removed.error()));
    }
  }
  if (auto stored = register_package(machine, user, *incoming); !stored) {
    return std::unexpected(script_misfit(script_name, stored.error()));
  }
  return {};
}

}  // namespace winsim::powershell
