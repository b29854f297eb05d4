#pragma once
// The update status of the served app: installed or not, which version, the newest official
// one and its source, and the sentence that tells the user.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sources/source_choice.hpp"

namespace qn::install {

struct UpdateStatus {
  bool installed = false;
  std::optional<std::string> installed_version;
  std::optional<std::string> latest_version;
  std::optional<std::string> source;        // "ostrel" or "store"
  std::optional<std::string> source_label;  // "Ostrel CDN" or "Microsoft Store"
  std::optional<std::string> degraded_source;
  std::optional<std::string> degraded_reason;
  bool has_update = false;
  bool remote_confirmed = false;
  std::string note;

  bool operator==(const UpdateStatus&) const = default;
};

// Members in declaration order; the two versions are null when absent, the source and
// degradation members are left out when absent.
nlohmann::ordered_json update_status_json(const UpdateStatus& status);

// What this tool wrote down at its last installation (the settings members installed_version
// and installed_etag, each only when it is a text).
struct InstalledRecord {
  std::optional<std::string> installed_version;
  std::optional<std::string> installed_etag;
};

struct DegradedSource {
  std::optional<std::string> reason;
  std::optional<std::string> label;
  std::string suffix;  // empty when nothing was degraded
};

DegradedSource describe_degraded_source(bool english, sources::PackageSource chosen,
                                        std::optional<sources::PackageSource> degraded,
                                        const std::optional<std::string>& reason);

// Chooses between the two answers and words the outcome. Never fails.
UpdateStatus compose_update_note(const std::optional<std::string>& installed_version,
                                 const std::optional<InstalledRecord>& record, const sources::SourceProbe& probe,
                                 bool english);

}  // namespace qn::install
