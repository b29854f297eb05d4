#pragma once
// The prepared download. It is move-only and owned by one holder at a time; whoever holds it
// last releases it, which clears `busy`: explicitly, or when it goes out of scope.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "download/download_state.hpp"

namespace qn::download {

class DownloadJob;
Result<DownloadJob> prepare_download(App& app, std::optional<std::string_view> arch);

class DownloadJob {
 public:
  ~DownloadJob() { release(); }
  DownloadJob(DownloadJob&& other) noexcept;
  DownloadJob& operator=(DownloadJob&& other) noexcept;
  DownloadJob(const DownloadJob&) = delete;
  DownloadJob& operator=(const DownloadJob&) = delete;

  // Clears `busy` once; later calls do nothing.
  void release();
  bool released() const { return state_ == nullptr; }
  DownloadState& state() const { return *state_; }

  bool complete = false;
  std::uint64_t size = 0;  // meaningful only when complete
  App* app = nullptr;
  std::string url;  // the vendor CDN address, also when the Store is preferred
  std::filesystem::path path;
  std::string arch;
  bool prefers_store = false;

 private:
  // Only a preparation that has just set `busy` makes a job.
  friend Result<DownloadJob> prepare_download(App& app, std::optional<std::string_view> arch);
  DownloadJob(App& owner, DownloadState& state) : app(&owner), state_(&state) {}

  DownloadState* state_ = nullptr;
};

// Takes the job over and releases it.
void release_download_job(DownloadJob job);

}  // namespace qn::download
