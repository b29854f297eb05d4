// Verification of a cached package as the product does it (verify_package_file: the companion
// digest, the manifest, then the simulated Get-AuthenticodeSignature in a PowerShell child),
// beside `openssl dgst -sha256` on the same file, with the product's parts and the stand-in's
// signature pass apart, all as ratios to openssl.
//   qn-bench-verify [SIZE_MIB [ROUNDS]]
// Exits with 3 when the whole verification misses its goal of 1.1 times openssl's wall time.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_support.hpp"
#include "core/powershell_runner.hpp"
#include "install/authenticode.hpp"
#include "install/checksum_sidecar.hpp"
#include "install/manifest_reader.hpp"
#include "install/package_verification.hpp"
#include "verify/cached_package.hpp"

namespace {

namespace fs = std::filesystem;
using qn::bench::CachedPackage;

constexpr double k_goal = 1.10;

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Wall and processor times (this process's threads and its children's together) of one piece
// of work over the rounds: the processor time shows work that threads spread out.
struct Series {
  std::vector<double> walls;
  std::vector<double> cpus;
  double median() const { return median_of(walls); }
  double median_cpu() const { return median_of(cpus); }
};

// Runs `work` once and adds its times; a failed run ends the benchmark, since its time would
// not be a verification's.
bool timed(Series& series, const std::function<std::string()>& work) {
  std::string failure;
  const double children_before = qn::bench::cpu_seconds(RUSAGE_CHILDREN);
  const auto measured = qn::bench::measure([&] { failure = work(); });
  series.walls.push_back(measured.wall_s);
  series.cpus.push_back(measured.cpu_s + qn::bench::cpu_seconds(RUSAGE_CHILDREN) - children_before);
  if (failure.empty()) return true;
  std::fprintf(stderr, "qn-bench-verify: %s\n", failure.c_str());
  return false;
}

std::string openssl_digest(const fs::path& file) {
  auto run = qn::bench::run_child({"openssl", "dgst", "-sha256", file.string()}, std::nullopt, std::chrono::seconds(300));
  return run.exit_code == 0 ? "" : fmt::format("openssl dgst failed ({})", run.exit_code);
}

std::string whole_verification(const fs::path& package) {
  auto verified = qn::install::verify_package_file(package, "x64");
  return verified ? "" : fmt::format("verification failed: {} {}", verified.error().code, verified.error().message);
}

std::string companion_digest(const fs::path& package) {
  auto checked = qn::install::check_checksum_sidecar(package);
  return checked ? "" : "the digest check failed: " + checked.error().message;
}

std::string manifest_read(const fs::path& package) {
  auto manifest = qn::install::read_msix_manifest(package);
  return manifest ? "" : "the manifest read failed: " + manifest.error().message;
}

// The same script the verification runs, through the product's PowerShell runner.
std::string signature_check(const fs::path& package) {
  auto output = qn::run_powershell(qn::install::authenticode_script(package));
  if (!output) return "PowerShell did not start: " + output.error().message;
  auto info = qn::install::parse_sig_info(output->stdout_bytes);
  if (output->status != 0 || !info || info->status != "Valid") {
    return fmt::format("the signature check of {} failed: {}{}", package.string(), output->stdout_bytes,
                       output->stderr_bytes);
  }
  return "";
}

struct Figures {
  Series openssl, whole, digest, manifest, stand_in, stand_in_smallest;
};

bool run_round(Figures& figures, const CachedPackage& cached) {
  const fs::path& package = cached.package;
  return timed(figures.openssl, [&] { return openssl_digest(package); }) &&
         timed(figures.whole, [&] { return whole_verification(package); }) &&
         timed(figures.digest, [&] { return companion_digest(package); }) &&
         timed(figures.manifest, [&] { return manifest_read(package); }) &&
         timed(figures.stand_in, [&] { return signature_check(package); }) &&
         timed(figures.stand_in_smallest, [&] { return signature_check(cached.smallest_package); });
}

void print_row(std::string_view label, double wall, double cpu, double openssl, std::string_view note = "") {
  fmt::print("{:<40} {:8.3f} {:9.2f} {:7.3f}  {}\n", label, wall, wall / openssl, cpu, note);
}

void print_row(std::string_view label, const Series& series, double openssl, std::string_view note = "") {
  print_row(label, series.median(), series.median_cpu(), openssl, note);
}

bool print_figures(const Figures& figures, std::uint64_t mib) {
  const double openssl = figures.openssl.median();
  const double whole = figures.whole.median();
  const double start = figures.stand_in_smallest.median();
  const double signature_pass = std::max(0.0, figures.stand_in.median() - start);
  const double signature_cpu = std::max(0.0, figures.stand_in.median_cpu() - figures.stand_in_smallest.median_cpu());
  fmt::print("verification of a cached {} MiB package, median of {} rounds\n", mib, figures.openssl.walls.size());
  fmt::print("{:<40} {:>8} {:>9} {:>7}\n", "", "wall s", "/ openssl", "cpu s");
  print_row("openssl dgst -sha256", figures.openssl, openssl, fmt::format("{:.0f} MiB/s", static_cast<double>(mib) / openssl));
  print_row("verification, whole", figures.whole, openssl, fmt::format("goal <= {:.2f}", k_goal));
  print_row("  the product's part", whole - signature_pass, figures.whole.median_cpu() - signature_cpu, openssl,
            "whole minus the signature pass");
  print_row("    digest of the package (.sha256)", figures.digest, openssl);
  print_row("    manifest", figures.manifest, openssl);
  print_row("    PowerShell start, check and reply", figures.stand_in_smallest, openssl, "the stand-in on the smallest package");
  print_row("  the stand-in's signature pass", signature_pass, signature_cpu, openssl,
            "the stand-in on this package minus the above");
  return whole <= k_goal * openssl;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::stoull(argv[1]) : 512;
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 5;
  const fs::path root = fs::temp_directory_path() / fmt::format("qn-bench-verify-{}", ::getpid());
  fs::create_directories(root);
  auto cached = qn::bench::prepare_cached_package(root, mib << 20);
  if (!cached) {
    std::fprintf(stderr, "qn-bench-verify: %s\n", cached.error().c_str());
    fs::remove_all(root);
    return 1;
  }
  // One round unmeasured, so that every figure starts from the page cache.
  Figures figures;
  bool ran = run_round(figures, *cached);
  figures = Figures{};
  for (int i = 0; ran && i < rounds; ++i) ran = run_round(figures, *cached);
  fs::remove_all(root);
  if (!ran) return 1;
  return print_figures(figures, mib) ? 0 : 3;
}
