// qn-msix-build: writes one signed MSIX package for the simulated machine and prints its
// path, size and SHA-256 as one JSON line.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "msix_builder.hpp"
#include "trusted_roots.hpp"

namespace {

constexpr const char* k_usage =
    "usage: qn-msix-build --out FILE --version V [--name NAME] [--publisher DN] [--arch ARCH]\n"
    "                     [--size BYTES] (--signer DIR [--signer-subject DN] [--root-subject DN]\n"
    "                     [--machine QNSIM_ROOT] | --unsigned)\n";

int fail(const std::string& text) {
  std::fprintf(stderr, "qn-msix-build: %s\n", text.c_str());
  return 2;
}

bool parse_size(const std::string& text, std::uint64_t& out) {
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoull(text);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> flags_with_value = {"--out",       "--version",        "--name",         "--publisher",
                                                     "--arch",      "--size",           "--signer",       "--signer-subject",
                                                     "--root-subject", "--machine"};
  std::map<std::string, std::string> options;
  bool unsigned_package = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--unsigned") {
      unsigned_package = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(k_usage, stdout);
      return 0;
    } else if (std::find(flags_with_value.begin(), flags_with_value.end(), arg) != flags_with_value.end() && i + 1 < argc) {
      options[arg] = argv[++i];
    } else {
      std::fputs(k_usage, stderr);
      return fail("unexpected argument " + arg);
    }
  }
  if (!options.contains("--out") || !options.contains("--version")) {
    std::fputs(k_usage, stderr);
    return fail("--out and --version are required");
  }
  if (unsigned_package == options.contains("--signer")) return fail("name either --signer DIR or --unsigned");

  qn::world::MsixRecipe recipe;
  recipe.version = options["--version"];
  if (options.contains("--name")) recipe.name = options["--name"];
  if (options.contains("--publisher")) recipe.publisher = options["--publisher"];
  if (options.contains("--arch")) recipe.arch = options["--arch"];
  if (options.contains("--size") && !parse_size(options["--size"], recipe.size)) return fail("--size needs a byte count");

  std::optional<qn::world::SigningIdentity> signer;
  if (!unsigned_package) {
    qn::world::SignerProfile profile;
    profile.publisher_subject = options.contains("--signer-subject") ? options["--signer-subject"] : recipe.publisher;
    if (options.contains("--root-subject")) profile.root_subject = options["--root-subject"];
    auto identity = qn::world::load_or_create_signing_identity(options["--signer"], profile);
    if (!identity) return fail(identity.error());
    signer = std::move(*identity);
    if (options.contains("--machine")) {
      if (auto trusted = qn::world::register_trusted_root(options["--machine"], signer->root.get()); !trusted) {
        return fail(trusted.error());
      }
    }
  }
  auto built = qn::world::build_msix(options["--out"], recipe, signer ? &*signer : nullptr);
  if (!built) return fail(built.error());
  const nlohmann::ordered_json line = {
      {"path", built->path.string()}, {"size", built->size}, {"sha256", built->sha256}, {"signed", signer.has_value()}};
  std::puts(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  return 0;
}
