/*
 * Prepares what a verification benchmark needs: a simulated machine that trusts a newly made
 * signing root, a signed package of the requested size in a cache folder, and a signed package
 * built with size 0. The machine comes first because the root is registered in it, and both
 * packages share one signer. The first failing step ends the preparation with its error, leaving
 * earlier files in place.
 */
#include "verify/cached_package.hpp"

#include <fstream>

#include <fmt/format.h>

#include "msix_builder.hpp"
#include "sim_machine.hpp"
#include "signing_identity.hpp"
#include "trusted_roots.hpp"

namespace qn::bench {
namespace {

namespace fs = std::filesystem;

std::expected<world::BuiltMsix, std::string> build_signed(const fs::path& path, std::uint64_t size,
                                                          const world::SigningIdentity& signer) {
  world::MsixRecipe recipe;
  recipe.version = "1.2.3.4";
  recipe.arch = "x64";
  recipe.size = size;
  return world::build_msix(path, recipe, &signer);
}

// The companion as a download from the Store leaves it: the digest alone.
std::expected<void, std::string> write_companion(const world::BuiltMsix& built) {
  // Replaces the extension, so Quillon-x64.msix gets Quillon-x64.sha256 beside it.
  const fs::path companion = fs::path(built.path).replace_extension("sha256");
  std::ofstream out(companion, std::ios::binary | std::ios::trunc);
  out << built.sha256;
  // Closing before the check flushes the buffer, so a write that fails only then is noticed as
  // well.
  out.close();
  if (!out) return std::unexpected("cannot write " + companion.string());
  return {};
}

}  // namespace

std::expected<CachedPackage, std::string> prepare_cached_package(const fs::path& root, std::uint64_t size) {
  const fs::path machine = root / "machine";
  if (auto entered = enter_simulated_machine(QN_WINSIM_EXE, machine, root / "winsim.log"); !entered) {
    return std::unexpected(entered.error());
  }
  auto signer = world::create_signing_identity(world::SignerProfile{});
  if (!signer) return std::unexpected("cannot make a signing identity: " + signer.error());
  if (auto trusted = world::register_trusted_root(machine, signer->root.get()); !trusted) {
    return std::unexpected("cannot trust the signing root: " + trusted.error());
  }
  const fs::path cache = root / "cache";
  fs::create_directories(cache);
  auto built = build_signed(cache / "Quillon-x64.msix", size, *signer);
  if (!built) return std::unexpected("cannot build the package: " + built.error());
  if (auto written = write_companion(*built); !written) return std::unexpected(written.error());
  // Built outside the cache folder and without a companion, so the cache holds just the package
  // under test.
  auto smallest = build_signed(root / "smallest.msix", 0, *signer);
  if (!smallest) return std::unexpected("cannot build the smallest package: " + smallest.error());
  return CachedPackage{built->path, smallest->path};
}

}  // namespace qn::bench
