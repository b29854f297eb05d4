#include "download/start_result.hpp"

#include <nlohmann/json.hpp>

#include "core/utf8.hpp"
#include "download/companion_files.hpp"
#include "sources/source_choice.hpp"

namespace qn::download {

DownloadStart make_start_result(const DownloadJob& job) {
  const auto source = job.prefers_store ? sources::PackageSource::store : sources::PackageSource::ostrel;
  DownloadStart start;
  start.url = job.url;
  start.dest = from_utf8_lossy(job.path.string());
  start.source = std::string(sources::source_key(source));
  start.source_label = std::string(sources::source_label(source));
  start.resumed_from = job.complete ? job.size : count_partial_bytes(job.path);
  start.total = job.complete ? job.size : 0;
  start.complete = job.complete;
  return start;
}

nlohmann::ordered_json download_start_json(const DownloadStart& start) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["url"] = start.url;
  value["dest"] = start.dest;
  value["source"] = start.source;
  value["source_label"] = start.source_label;
  value["resumed_from"] = start.resumed_from;
  value["total"] = start.total;
  value["complete"] = start.complete;
  return value;
}

}  // namespace qn::download
