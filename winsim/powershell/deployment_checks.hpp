#pragma once
// The deployment service's judgements of a package against the machine it is to run on: the
// signer it names, the processor it is built for and the room it takes on the system drive.
// Each gives the refusal Windows reports, or nothing when the package passes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace winsim::powershell {

struct DeploymentRefusal {
  std::string_view hresult;  // the HRESULT of the failed deployment
  std::string text;          // its message, on the first line
  std::string detail;        // the line Windows adds below it; may be empty
};

// The manifest's Publisher must name the signing certificate's subject: the same relative
// names in the same order (blanks around the separating commas do not count).
std::optional<DeploymentRefusal> publisher_refusal(std::string_view manifest_publisher, std::string_view signer_subject);

// Whether a package of that ProcessorArchitecture (empty is neutral) runs on the machine's
// processor ("x64" or "arm64", the machine fact `cpu`) under that Windows build: x64 takes
// x64, x86 and neutral packages; arm64 takes arm64, arm, x86 and neutral ones, and x64 ones
// from Windows 11 (build 22000) on. Nothing is refused for a processor the machine does not
// name.
std::optional<DeploymentRefusal> processor_refusal(std::string_view package_architecture,
                                                   std::optional<std::string_view> machine_cpu, std::uint64_t build);

// Unpacking needs the package's unpacked size free on the system drive; nothing is refused
// when the free space cannot be read.
std::optional<DeploymentRefusal> space_refusal(std::uint64_t unpacked_size, std::optional<std::uint64_t> free_bytes);

}  // namespace winsim::powershell
