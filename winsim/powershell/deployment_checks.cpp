#include "deployment_checks.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "platform/ascii_case.hpp"

namespace winsim::powershell {
namespace {

constexpr std::string_view k_cannot_open = "0x80073CF0";
constexpr std::string_view k_wrong_processor = "0x80073D10";
constexpr std::string_view k_disk_full = "0x80070070";
// The first Windows build that runs x64 code on an arm64 processor (Windows 11).
constexpr std::uint64_t k_first_x64_on_arm64_build = 22000;

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The relative names of a distinguished name; a comma inside double quotes belongs to a value.
std::vector<std::string_view> relative_names(std::string_view name) {
  std::vector<std::string_view> names;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] == '"') quoted = !quoted;
    if (i == name.size() || (name[i] == ',' && !quoted)) {
      names.push_back(trim_blanks(name.substr(start, i - start)));
      start = i + 1;
    }
  }
  return names;
}

using qn::platform::ascii_lower;

bool runs_on(std::string_view architecture, std::string_view cpu, std::uint64_t build) {
  if (architecture == "neutral" || architecture == "x86" || architecture == cpu) return true;
  if (cpu != "arm64") return false;
  return architecture == "arm" || (architecture == "x64" && build >= k_first_x64_on_arm64_build);
}

}  // namespace

std::optional<DeploymentRefusal> publisher_refusal(std::string_view manifest_publisher, std::string_view signer_subject) {
  if (relative_names(manifest_publisher) == relative_names(signer_subject)) return std::nullopt;
  return DeploymentRefusal{
      k_cannot_open, "Package could not be opened.",
      fmt::format("error 0x8007000B: The app manifest publisher name ({}) must match the subject name of the signing "
                  "certificate ({}).",
                  manifest_publisher, signer_subject)};
}

std::optional<DeploymentRefusal> processor_refusal(std::string_view package_architecture,
                                                   std::optional<std::string_view> machine_cpu, std::uint64_t build) {
  if (!machine_cpu) return std::nullopt;
  const std::string architecture = package_architecture.empty() ? "neutral" : ascii_lower(package_architecture);
  if (runs_on(architecture, *machine_cpu, build)) return std::nullopt;
  return DeploymentRefusal{
      k_wrong_processor, "The deployment operation failed because the package targets the wrong processor architecture.",
      ""};
}

std::optional<DeploymentRefusal> space_refusal(std::uint64_t unpacked_size, std::optional<std::uint64_t> free_bytes) {
  if (!free_bytes || unpacked_size <= *free_bytes) return std::nullopt;
  return DeploymentRefusal{k_disk_full, "There is not enough space on the disk.", ""};
}

}  // namespace winsim::powershell
