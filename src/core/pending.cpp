#include "core/pending.hpp"

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/arch.hpp"
#include "core/json_document.hpp"
#include "core/path_text.hpp"
#include "core/pkg_dir.hpp"
#include "core/settings_store.hpp"
#include "core/text_util.hpp"
#include "core/unix_time.hpp"

namespace qn {
namespace {

constexpr std::string_view k_member = "pending";

const std::string* string_member(const nlohmann::json& object, std::string_view name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

bool is_known_phase(std::string_view phase) { return phase == "verify" || phase == "install" || phase == "download"; }

// Quick and guided runs install for this machine, so their record only counts for its own
// processor; a download-only run may fetch any architecture but never installs.
bool fits_this_machine(const Pending& record) {
  if (record.mode == "quick" || record.mode == "guided") {
    auto native = parse_arch(std::nullopt);
    return native && arch_name(*native) == record.arch;
  }
  return record.mode == "download" && (record.phase == "verify" || record.phase == "download");
}

}  // namespace

nlohmann::json serialize_pending(const Pending& pending) {
  nlohmann::json value = nlohmann::json::object();
  value["arch"] = pending.arch;
  value["mode"] = pending.mode;
  value["phase"] = pending.phase;
  value["directory"] = pending.directory.string();
  value["time"] = pending.time;
  return value;
}

void serialize_pending_field(nlohmann::ordered_json& reply, const std::optional<Pending>& pending) {
  if (!pending) {
    reply["pending"] = nullptr;
    return;
  }
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["arch"] = pending->arch;
  value["mode"] = pending->mode;
  value["phase"] = pending->phase;
  value["directory"] = pending->directory.string();
  value["time"] = pending->time;
  reply["pending"] = std::move(value);
}

std::optional<Pending> deserialize_pending(const nlohmann::json& settings, const std::filesystem::path& pkg_dir) {
  if (!settings.is_object()) return std::nullopt;
  auto member = settings.find(k_member);
  if (member == settings.end() || !member->is_object()) return std::nullopt;
  const nlohmann::json& stored = *member;

  const std::string* arch = string_member(stored, "arch");
  const std::string* mode = string_member(stored, "mode");
  const std::string* phase = string_member(stored, "phase");
  const std::string* directory = string_member(stored, "directory");
  auto time = stored.find("time");
  if (!arch || !mode || !phase || !directory || time == stored.end() || !is_non_negative_integer(*time)) {
    return std::nullopt;
  }
  auto parsed_arch = parse_arch(*arch);
  if (!parsed_arch) return std::nullopt;
  if (!same_path_components(*directory, pkg_dir.string())) return std::nullopt;
  if (!is_known_phase(*phase)) return std::nullopt;

  Pending record{std::string(arch_name(*parsed_arch)), *mode, *phase, std::filesystem::path(*directory),
                 time->get<std::uint64_t>()};
  if (!fits_this_machine(record)) return std::nullopt;
  return record;
}

std::optional<Pending> read_pending(App& app, const nlohmann::json& settings) {
  if (!settings.is_object()) return std::nullopt;
  auto member = settings.find(k_member);
  if (member == settings.end() || member->is_null()) return std::nullopt;
  auto pkg_dir = resolve_pkg_dir(app);
  if (!pkg_dir) return std::nullopt;
  return deserialize_pending(settings, *pkg_dir);
}

void save_pending(App& app, std::string_view arch, std::string_view mode, std::string_view phase) {
  auto pkg_dir = resolve_pkg_dir(app);
  if (!pkg_dir) return;
  // The record keeps the folder as text; a name that is not Unicode would come back as
  // another folder.
  if (!is_valid_utf8(pkg_dir->string())) return;
  const Pending record{std::string(arch), std::string(mode), std::string(phase), *pkg_dir, unix_time_now()};
  const nlohmann::json value = serialize_pending(record);
  (void)update_settings(app, [&value](nlohmann::json& settings) { settings[k_member] = value; });
}

Result<void> clear_pending(App& app) {
  return update_settings(app, [](nlohmann::json& settings) { settings[k_member] = nullptr; });
}

}  // namespace qn
