#include "client_commands.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "net/service_hosts.hpp"
#include "sources/package_files.hpp"

namespace qn::bench {

namespace fs = std::filesystem;

ClientCommand curl_command(const ServedWorld& world, const BenchFolders& folders) {
  ClientCommand command;
  command.output = folders.downloads() / "curl.bin";
  command.argv = {"curl",         "-sS", "--fail", "-o", command.output.string(), "--connect-to", world.connect_to(),
                  "--cacert", world.ca_file().string(), sources::cdn_package_url_x64()};
  return command;
}

ClientCommand aria2c_command(const ServedWorld& world, const BenchFolders& folders) {
  const fs::path hosts = folders.logs() / "hosts";
  std::ofstream(hosts) << fmt::format("127.0.0.1 localhost\n127.0.0.1 {}\n", net::k_vendor_cdn_host);
  ClientCommand command;
  command.output = folders.downloads() / "aria2c.bin";
  // The paths reach the script as its arguments, never as script text.
  command.argv = {"unshare", "-m", "--", "sh", "-c", "mount --bind \"$1\" /etc/hosts && shift && exec aria2c \"$@\"", "sh",
                  hosts.string(), "-q", "-x8", "-s8", "--file-allocation=none", "--allow-overwrite=true",
                  "--auto-file-renaming=false", "--disable-ipv6=true",
                  "--ca-certificate=" + world.ca_file().string(), "-d", folders.downloads().string(), "-o",
                  command.output.filename().string(), world.url_with_port()};
  return command;
}

ClientCommand engine_command(const BenchFolders& folders, std::uint64_t limit_mib) {
  ClientCommand command;
  const fs::path pkg_dir = folders.downloads() / "pkg";
  command.output = pkg_dir / sources::package_file_name_for_token("x64").value_or("");
  command.report = folders.logs() / "engine-report.json";
  command.argv = {fs::read_symlink("/proc/self/exe").string(), "--engine-child", "--pkg-dir", pkg_dir.string(),
                  "--report", command.report.string(), "--limit-mib", std::to_string(limit_mib)};
  // Profiling: each engine run is recorded by perf into a file of its own in that folder (its
  // figures then include perf's own cost).
  if (const char* folder = std::getenv("QN_BENCH_PROFILE_DIR"); folder != nullptr && *folder != '\0') {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path data = fs::path(folder) / fmt::format("engine-{}-{}.data", limit_mib, stamp);
    command.argv.insert(command.argv.begin(), {"perf", "record", "-q", "-g", "-F", "999", "-o", data.string(), "--"});
  }
  return command;
}

}  // namespace qn::bench
