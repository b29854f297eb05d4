/*
 * Works out how the running copy was installed from its signature, the folder it sits in and, for
 * the per-user copy, a record in the settings. The signature is read first because the last choice
 * of kind depends on it. Without an executable path or a data directory the fields keep their
 * defaults and PowerShell is not started.
 */
#include "diagnostics/self_info.hpp"

#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/path_text.hpp"
#include "core/product_config.hpp"
#include "core/ps_quote.hpp"
#include "core/settings_store.hpp"
#include "diagnostics/ascii_trim.hpp"
#include "platform/process.hpp"

namespace qn::diagnostics {
namespace {

namespace fs = std::filesystem;

bool is_plain_file(const fs::path& path) {
  std::error_code error;
  // A link does not count as regular here, and a missing file or an error gives another type,
  // hence false without an exception.
  return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

// The origin recorded by the copy refresh of this very version; anything else is stale.
std::optional<std::string_view> recorded_task_origin(const nlohmann::json& settings) {
  auto origin = settings.find("task_origin");
  if (origin == settings.end() || !origin->is_object()) return std::nullopt;
  auto version = origin->find("version");
  auto kind = origin->find("kind");
  if (version == origin->end() || !version->is_string() || version->get<std::string>() != k_app_version) {
    return std::nullopt;
  }
  if (kind == origin->end() || !kind->is_string()) return std::nullopt;
  const auto& text = kind->get_ref<const std::string&>();
  // The literal is returned and not a view of text, which would point into settings that the
  // caller does not keep.
  if (text == "setup") return "setup";
  if (text == "portable") return "portable";
  return std::nullopt;
}

}  // namespace

std::string self_signature_script(const fs::path& executable) {
  // -LiteralPath takes brackets in a path as they stand instead of reading them as wildcards. The
  // doubled braces are fmt's escape for single ones, so the lone pair is the only place filled in.
  return fmt::format(
      "$ErrorActionPreference='Stop'; $s=Get-AuthenticodeSignature -LiteralPath {}; if ($s.Status -eq 'Valid' -and "
      "$s.SignerCertificate) {{ 'VALID' }} elseif ($s.Status -eq 'NotSigned') {{ 'UNSIGNED' }}",
      quote_ps_string(executable.string()));
}

std::string_view read_signature_answer(const Result<ProcessOutput>& run) {
  if (!run || run->status != 0) return "unknown";
  const std::string_view answer = trim_ascii_ws(run->stdout_bytes);
  if (answer == "VALID") return "valid";
  if (answer == "UNSIGNED") return "unsigned";
  // A status such as HashMismatch makes the script print nothing, so a file altered after signing
  // ends here as "unknown", not as "unsigned".
  return "unknown";
}

InstallerSelfInfo read_installer_self_info_at(App& app, const std::optional<fs::path>& executable) {
  InstallerSelfInfo info;
  auto data_dir = resolve_data_dir(app);
  if (!executable || executable->empty() || !executable->has_parent_path() || !data_dir) return info;
  const fs::path folder = executable->parent_path();

  info.signature = read_signature_answer(run_powershell(self_signature_script(*executable)));
  const bool per_user_copy = same_path_components(folder.string(), (*data_dir / "bin").string());
  // The location outranks the other signs: a copy in the data directory's bin folder is
  // "scheduled" even when it is signed or has an uninstall.exe beside it.
  if (per_user_copy) {
    info.kind = "scheduled";
  } else if (is_plain_file(folder / "uninstall.exe")) {
    info.kind = "setup";
  } else {
    // A signature that could not be read counts like a missing one here, so "portable" also covers
    // "unknown".
    info.kind = info.signature == "valid" ? "signed" : "portable";
  }
  if (info.kind == "scheduled") info.task_origin = recorded_task_origin(load_settings(app));
  return info;
}

InstallerSelfInfo read_installer_self_info(App& app) {
  auto executable = platform::own_executable_path();
  return read_installer_self_info_at(app, executable ? std::optional<fs::path>(*executable) : std::nullopt);
}

}  // namespace qn::diagnostics
