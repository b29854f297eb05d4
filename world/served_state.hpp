#pragma once
// A scenario made ready to serve: its packages built or found, measured and hashed, the
// delivery addresses the content service hands out, and the hosts the world answers for.
// Immutable once made; a new scenario replaces it whole.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scenario.hpp"
#include "signing_identity.hpp"

namespace qn::world {

struct ServedPackage {
  std::filesystem::path path;
  std::uint64_t size = 0;
  std::string sha256;  // lower-case hexadecimal
  std::string name;
  std::string version;
  std::string arch;
  std::string full_name;  // Name_Version_Arch__PublisherId, as the Store names it
};

// A release file ready to serve: in memory (a text) or on disk.
struct ServedReleaseFile {
  std::optional<std::filesystem::path> path;
  std::shared_ptr<const std::string> bytes;
  std::uint64_t size = 0;
};

struct ServedState {
  Scenario scenario;
  std::map<std::string, ServedPackage> packages;
  std::map<std::string, std::vector<std::string>> file_urls;  // content id -> URL of each file
  std::map<std::string, std::string> delivery_paths;          // path on a delivery host -> package key
  std::optional<std::string> license;
  std::map<std::string, ServedReleaseFile> release_files;  // "VERSION/NAME"
  std::vector<std::string> hosts;  // sorted, without duplicates
};

// The signing identities by signer name, kept across scenarios (their roots may already be
// trusted by the simulated machine).
using SignerSet = std::map<std::string, SigningIdentity>;

std::expected<std::shared_ptr<const ServedState>, std::string> prepare_served_state(Scenario scenario,
                                                                                   const std::filesystem::path& root,
                                                                                   SignerSet& signers);

}  // namespace qn::world
