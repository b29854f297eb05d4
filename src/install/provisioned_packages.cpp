#include "install/provisioned_packages.hpp"

#include <vector>

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/ps_quote.hpp"
#include "core/text_util.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "core/versions.hpp"
#include "install/deployment_errors.hpp"
#include "install/manifest_reader.hpp"
#include "install/sideloading_retry.hpp"

namespace qn::install {
namespace {

CmdError provision_check_error() {
  return make_cmd_error("PROVISION_CHECK", pick({"无法读取整机预置状态", "Cannot query provisioning"}),
                        pick({"已保留安装包，请检查 Windows 部署组件。",
                              "The package was kept. Check Windows deployment components."}));
}

CmdError registration_unknown_error() {
  return make_cmd_error("REGISTRATION_UNKNOWN", pick({"暂时无法读取本机安装状态", "Could not read the local installation status"}),
                        pick({"请在安装诊断中检查 Windows 部署组件。", "Check Windows deployment components in Diagnostics."}));
}

// Lines end at a line feed; one carriage return before it belongs to the line end.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (true) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

Result<std::optional<std::string>> read_provisioned_output(const ProcessOutput& output) {
  const std::string text = from_utf8_lossy(output.stdout_bytes);
  const std::string_view trimmed = trim_ws(text);
  if (output.status != 0 || trimmed.empty()) return std::unexpected(provision_check_error());
  if (trimmed == "ABSENT") return std::optional<std::string>{};
  std::optional<std::string_view> highest;
  for (std::string_view line : split_lines(trimmed)) {
    if (!is_dotted_version(line)) return std::unexpected(provision_check_error());
    if (!highest || compare_versions(line, *highest) == std::strong_ordering::greater) highest = line;
  }
  return std::optional<std::string>(std::string(*highest));
}

Result<std::optional<std::string>> query_provisioned_versions() {
  auto run = QN_TRY(run_powershell(k_query_provisioned_script));
  return read_provisioned_output(run);
}

Result<bool> compare_provisioned_version(std::string_view target) {
  auto highest = QN_TRY(query_provisioned_versions());
  if (!highest) return false;
  const auto order = compare_versions(*highest, target);
  if (!order) return std::unexpected(registration_unknown_error());
  if (*order == std::strong_ordering::greater) return std::unexpected(map_deploy_error(k_newer_version_installed));
  return *order == std::strong_ordering::equal;
}

std::string add_provisioned_script(const std::filesystem::path& package, const std::filesystem::path& license) {
  // The cmdlet has no -LiteralPath; the double-quoted literal keeps wildcards literal.
  return fmt::format("Add-AppxProvisionedPackage -Online -PackagePath {} -LicensePath {} -ErrorAction Stop",
                     quote_ps_string(package.string()), quote_ps_string(license.string()));
}

Result<void> add_provisioned_package(const std::filesystem::path& package, const std::filesystem::path& license) {
  auto run = QN_TRY(run_powershell(add_provisioned_script(package, license)));
  if (run.status != 0) {
    return std::unexpected(map_deploy_error(from_utf8_lossy(run.stderr_bytes) + from_utf8_lossy(run.stdout_bytes)));
  }
  return {};
}

Result<void> provision_with_retry(App& app, bool allow_repair, const std::filesystem::path& package,
                                  const std::filesystem::path& license) {
  auto result = add_provisioned_package(package, license);
  if (result || !local_sideloading_blocks(result.error())) return result;
  QN_TRY(unlock_sideloading_for_retry(app, allow_repair));
  return add_provisioned_package(package, license);
}

}  // namespace qn::install
