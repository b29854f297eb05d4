#pragma once
// The processes of the machine, as a snapshot of the process table shows them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qn::platform {

struct ProcessEntry {
  std::uint32_t pid = 0;
  // The full image path (QueryFullProcessImageNameW, invalid UTF-16 replaced by U+FFFD);
  // nothing when the process cannot be opened for limited queries or its path not read.
  std::optional<std::string> image_path;
  // The logon session (ProcessIdToSessionId); nothing when it cannot be read.
  std::optional<std::uint32_t> session_id;
};

// Every process of the snapshot (CreateToolhelp32Snapshot with TH32CS_SNAPPROCESS), in its
// order; nothing when the snapshot or its first entry cannot be taken.
std::optional<std::vector<ProcessEntry>> snapshot_processes();

// The logon session of this process, or nothing when it cannot be read.
std::optional<std::uint32_t> current_session_id();

}  // namespace qn::platform
