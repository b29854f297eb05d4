#include "install/update_check.hpp"

#include <nlohmann/json.hpp>

#include "core/arch.hpp"
#include "core/bilingual.hpp"
#include "core/history.hpp"
#include "core/settings_store.hpp"
#include "core/try.hpp"
#include "core/ui_language.hpp"
#include "core/window_flags.hpp"
#include "install/appmodel_repository.hpp"
#include "install/registration_query.hpp"
#include "sources/source_resolution.hpp"

namespace qn::install {
namespace {

constexpr Text k_unsupported{"不支持的 CPU 架构", "Unsupported CPU architecture"};
constexpr Text k_no_package_hint{"当前架构没有对应的官方安装包。", "No official package is available for this CPU architecture."};

std::optional<std::string> text_member(const nlohmann::json& settings, const char* name) {
  if (!settings.is_object()) return std::nullopt;
  auto it = settings.find(name);
  if (it == settings.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// An automatic run that finds nothing installed has nothing to update, so it asks no source.
sources::SourceProbe skipped_probe() {
  return sources::SourceProbe{.cdn = std::unexpected(std::string("skipped")),
                              .store = std::unexpected(std::string("skipped"))};
}

Result<std::optional<std::string>> registered_version(bool fresh) {
  if (!fresh) {
    const RepositoryScan scan = scan_appmodel_repository();
    if (scan.kind == RepositoryScan::Kind::newest) return std::optional<std::string>(scan.version);
    if (scan.kind == RepositoryScan::Kind::absent) return std::optional<std::string>();
  }
  return query_registration();
}

std::string_view history_status(const UpdateStatus& status) {
  if (!status.remote_confirmed) return "unknown";
  if (!status.installed) return "absent";
  return status.has_update ? "available" : "current";
}

}  // namespace

std::optional<InstalledRecord> read_installed_record(const nlohmann::json& settings) {
  InstalledRecord record{text_member(settings, "installed_version"), text_member(settings, "installed_etag")};
  if (!record.installed_version && !record.installed_etag) return std::nullopt;
  return record;
}

Result<UpdateStatus> check_app_update(App& app, const std::optional<std::string>& installed_version) {
  const bool english = ui_language_code() == "en";
  const std::string_view arch = detect_cpu_arch();
  if (arch != "x86_64" && arch != "aarch64") {
    return std::unexpected(new_cmd_error("NO_PACKAGE", pick(k_unsupported), pick(k_no_package_hint)));
  }
  if (!installed_version && auto_run_active()) {
    return compose_update_note(installed_version, std::nullopt, skipped_probe(), english);
  }
  const std::optional<InstalledRecord> record =
      installed_version ? read_installed_record(load_settings(app)) : std::nullopt;
  auto probe = QN_TRY(sources::resolve_sources(arch));
  return compose_update_note(installed_version, record, probe, english);
}

Result<UpdateStatus> check_app_update_registered(App& app) {
  auto registered = QN_TRY(query_registration());
  return check_app_update(app, registered);
}

Result<UpdateStatus> check_update_body(App& app, bool fresh) {
  if (fresh) sources::invalidate_arch_caches(detect_cpu_arch());
  auto registered = registered_version(fresh);
  Result<UpdateStatus> status = registered ? check_app_update(app, *registered)
                                           : Result<UpdateStatus>(std::unexpected(registered.error()));
  if (status) {
    record_history(app, "check", history_status(*status), status->latest_version, std::nullopt);
  } else {
    record_history(app, "check", "failed", std::nullopt, status.error().code);
  }
  return status;
}

}  // namespace qn::install
