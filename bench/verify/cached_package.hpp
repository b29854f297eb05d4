#pragma once
// The verification benchmark's machine and packages: a `winsim init` machine entered by this
// process that trusts a fresh signing root, a signed package of the served app of the size
// asked for with its `.sha256` companion, as a download leaves it in the cache, and the
// smallest signed package, for what a signature check costs beside reading the file.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace qn::bench {

struct CachedPackage {
  std::filesystem::path package;
  std::filesystem::path smallest_package;
};

std::expected<CachedPackage, std::string> prepare_cached_package(const std::filesystem::path& root, std::uint64_t size);

}  // namespace qn::bench
