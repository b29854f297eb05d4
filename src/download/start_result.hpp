#pragma once
// The answer of the start_download command.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "download/download_job.hpp"

namespace qn::download {

struct DownloadStart {
  std::string url;
  std::string dest;
  std::string source;        // "store" or "ostrel"
  std::string source_label;  // "Microsoft Store" or "Ostrel CDN"
  std::uint64_t resumed_from = 0;
  std::uint64_t total = 0;
  bool complete = false;
};

// Reads the companion files for the saved bytes; never fails.
DownloadStart make_start_result(const DownloadJob& job);

// The members in declaration order.
nlohmann::ordered_json download_start_json(const DownloadStart& start);

}  // namespace qn::download
