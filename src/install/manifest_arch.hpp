#pragma once
// Whether a package's processor architecture suits the architecture the caller expects.
#include <string_view>

namespace qn::install {

// `expected` is an architecture name as parse_arch or detect_cpu_arch give it: x64 or x86_64
// demand an x64 package, arm64 or aarch64 an arm64 one (compared exactly); any other name
// lets only neutral packages pass. A manifest value that is empty or "neutral" (any case)
// passes everywhere.
bool arch_matches_manifest(std::string_view manifest_arch, std::string_view expected);

}  // namespace qn::install
