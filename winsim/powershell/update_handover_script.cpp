#include "update_handover_script.hpp"

#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "exe_version.hpp"
#include "file_signature.hpp"
#include "handover_steps.hpp"
#include "platform/ascii_case.hpp"
#include "platform/named_events.hpp"
#include "sim_store.hpp"
#include "upkeep/handover_script.hpp"

namespace winsim::powershell {
namespace {

namespace fs = std::filesystem;
using qn::platform::equals_ascii_ci;

constexpr std::string_view k_name = "update-handover";

// What the script throws; the run ends with it on standard error and exit code 1.
using Step = std::expected<void, std::string>;
template <class T>
using Value = std::expected<T, std::string>;

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

class Handover {
 public:
  explicit Handover(const fs::path& machine) : machine_(machine) {}

  // Which of the four ends the run reached, for the journal: confirmed, rolled back,
  // unconfirmed or stopped (nothing replaced). Checks-only runs end as checked.
  std::string_view outcome() const { return outcome_; }

  Step run() {
    const fs::path old_path = env_text("QN_UPDATE_OLD");
    const std::string new_text = env_text("QN_UPDATE_NEW");
    if (new_text.empty()) {
      if (auto signer = assert_signed(old_path); !signer) return std::unexpected(signer.error());
      return {};
    }
    const fs::path new_path = new_text;
    if (auto checked = assert_update(old_path, new_path); !checked) return checked;
    if (!equals_ascii_ci(env_text("QN_UPDATE_APPLY"), "yes")) return {};
    outcome_ = "stopped";
    if (auto pid = installer_pid(); pid && !wait_for_process_end(*pid, old_process_wait())) {
      return std::unexpected("Installer is still running");
    }
    return install_replacement(old_path, new_path);
  }

 private:
  Value<std::string> assert_signed(const fs::path& path) {
    auto signature = read_literal_path_signature(machine_, k_name, "Get-AuthenticodeSignature", path.string());
    if (!signature) return std::unexpected(signature.error().err);
    if (signature->status != "Valid" || signature->thumbprint.empty()) return std::unexpected("Invalid signature");
    return signature->thumbprint;
  }

  Step assert_file_digest(const fs::path& path, const std::string& expected) {
    if (expected.empty()) return std::unexpected("Hash mismatch");
    auto actual = file_hash_upper(path);
    if (!actual) return std::unexpected(actual.error());
    if (!equals_ascii_ci(*actual, expected)) return std::unexpected("Hash mismatch");
    return {};
  }

  Step assert_update(const fs::path& old_path, const fs::path& new_path) {
    if (auto same = assert_file_digest(old_path, env_text("QN_UPDATE_ORIGINAL_HASH")); !same) return same;
    auto old_signer = assert_signed(old_path);
    if (!old_signer) return std::unexpected(old_signer.error());
    auto new_signer = assert_signed(new_path);
    if (!new_signer) return std::unexpected(new_signer.error());
    if (!equals_ascii_ci(*old_signer, *new_signer)) return std::unexpected("Signer mismatch");
    if (auto same = assert_file_digest(new_path, env_text("QN_UPDATE_HASH")); !same) return same;
    const auto old_info = qn::world::read_version_info(old_path);
    const auto new_info = qn::world::read_version_info(new_path);
    if (old_info.product_name.empty() || !equals_ascii_ci(old_info.product_name, new_info.product_name)) {
      return std::unexpected("Product mismatch");
    }
    const std::string target = env_text("QN_UPDATE_VERSION");
    if (!equals_ascii_ci(new_info.file_version, target) && !equals_ascii_ci(new_info.file_version, target + ".0")) {
      return std::unexpected("Version mismatch");
    }
    return {};
  }

  // Get-Process -Id: nothing when the variable names no process.
  static std::optional<pid_t> installer_pid() {
    const std::string text = env_text("QN_UPDATE_PID");
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return std::nullopt;
    return static_cast<pid_t>(std::stol(text));
  }

  enum class Startup { confirmed, unconfirmed };

  Value<Startup> start_updated_installer(const fs::path& path) {
    const std::string token = new_guid_text();
    auto ready = qn::platform::create_named_event(std::string(qn::upkeep::k_ready_event_prefix) + token);
    if (!ready) return std::unexpected(ready.error());
    auto process = start_watched(path, {{"QN_INSTALLER_READY", token}});
    if (!process) return std::unexpected(process.error());
    journal_start(path, {});
    const auto started = std::chrono::steady_clock::now();
    while (!(*ready)->wait_for(std::chrono::milliseconds(200))) {
      if (process->has_exited()) {
        if ((*ready)->is_set()) return Startup::confirmed;
        return std::unexpected("Installer exited before the UI was ready");
      }
      if (std::chrono::steady_clock::now() - started >= ready_wait()) return Startup::unconfirmed;
    }
    return Startup::confirmed;
  }

  Step install_replacement(const fs::path& old_path, const fs::path& new_path) {
    const fs::path backup = new_path.parent_path() / "previous.exe";
    std::error_code error;
    if (fs::exists(fs::symlink_status(backup, error))) return std::unexpected("Backup already exists");
    if (auto checked = assert_update(old_path, new_path); !checked) return checked;
    if (auto replaced = replace_file(new_path, old_path, backup); !replaced) return replaced;
    outcome_ = "replaced";
    Value<Startup> started = std::unexpected(std::string());
    if (auto same = assert_file_digest(old_path, env_text("QN_UPDATE_HASH")); !same) {
      started = std::unexpected(same.error());
    } else {
      started = start_updated_installer(old_path);
    }
    if (!started) {
      if (auto rolled_back = roll_back(old_path, new_path, backup); !rolled_back) return rolled_back;
      outcome_ = "rolled back";
      return std::unexpected(started.error());
    }
    if (*started == Startup::unconfirmed) {
      outcome_ = "unconfirmed";
      return std::unexpected("Startup unconfirmed. Backup retained.");
    }
    outcome_ = "confirmed";
    return {};
  }

  // The backup must still be the old, signed file before it goes back; any failed check stops
  // the rollback where it is.
  Step roll_back(const fs::path& old_path, const fs::path& new_path, const fs::path& backup) {
    if (auto same = assert_file_digest(backup, env_text("QN_UPDATE_ORIGINAL_HASH")); !same) return same;
    if (auto signer = assert_signed(backup); !signer) return std::unexpected(signer.error());
    if (auto restored = replace_file(backup, old_path, new_path); !restored) return restored;
    if (auto same = assert_file_digest(old_path, env_text("QN_UPDATE_ORIGINAL_HASH")); !same) return same;
    if (auto restarted = start_process(old_path, {"--update-rolled-back"}); !restarted) return restarted;
    journal_start(old_path, {"--update-rolled-back"});
    return {};
  }

  // The programs the script starts are what its tests look for; Windows keeps no such record.
  void journal_start(const fs::path& program, const std::vector<std::string>& args) const {
    (void)qn::platform::sim::append_journal(
        machine_, {{"program", "update-handover-start"}, {"file", program.string()}, {"args", args}});
  }

  fs::path machine_;
  std::string outcome_ = "checked";
};

}  // namespace

bool is_update_handover_script(std::string_view script) { return script == qn::upkeep::handover_script(); }

ScriptReply run_update_handover(const ScriptCall& call) {
  if (!is_update_handover_script(call.script)) {
    return script_misfit(k_name, "it is not the assistant's hand-over script");
  }
  Handover handover(call.machine);
  const auto done = handover.run();
  (void)qn::platform::sim::append_journal(call.machine, {{"program", "update-handover-end"},
                                                         {"outcome", std::string(handover.outcome())},
                                                         {"message", done ? "" : done.error()}});
  if (!done) return ps_error(done.error());
  return ScriptReply{0, "", ""};
}

}  // namespace winsim::powershell
