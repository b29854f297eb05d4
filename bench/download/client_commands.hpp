#pragma once
// The command lines of the three clients the benchmark compares, and where each one puts the
// downloaded file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "served_world.hpp"

namespace qn::bench {

enum class ClientKind { curl, aria2c, engine };

struct ClientCommand {
  std::vector<std::string> argv;
  std::filesystem::path output;  // the finished file
  std::filesystem::path report;  // the engine's report; empty for the others
};

// curl with --connect-to and --cacert, so it keeps the real host name and checks TLS.
ClientCommand curl_command(const ServedWorld& world, const BenchFolders& folders);

// aria2c -x8 -s8 has no connect-to: it runs under `unshare -m` with a private hosts file
// bind-mounted over /etc/hosts (the real one is never touched) and trusts the world's CA.
ClientCommand aria2c_command(const ServedWorld& world, const BenchFolders& folders);

// This program again, as the engine's child.
ClientCommand engine_command(const BenchFolders& folders, std::uint64_t limit_mib);

}  // namespace qn::bench
