#pragma once
// Answers a request for a file (a package or the licence) with the world's own range and
// conditional handling, then streams the body in bounded reads, applying the faults of the
// answer: a rate per connection, a stall, a cut (short body or reset).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <httplib.h>

#include "byte_range.hpp"
#include "faults.hpp"
#include "stop_signal.hpp"

namespace qn::world {

// The bytes of the file: on disk, or in memory.
struct ByteSource {
  std::optional<std::filesystem::path> path;
  std::shared_ptr<const std::string> bytes;
  std::uint64_t size = 0;
};

struct FileServing {
  ByteSource source;
  FileFacts facts;
  std::string content_type = "application/octet-stream";
  std::vector<std::pair<std::string, std::string>> headers;  // more headers of the file (version)
};

// Fills `res`; returns the status it planned.
int answer_file(const httplib::Request& req, httplib::Response& res, const FileServing& file, const Effects& effects,
                const StopSignal& stop);

}  // namespace qn::world
