#include "download/download_job.hpp"

#include <utility>

namespace qn::download {

DownloadJob::DownloadJob(DownloadJob&& other) noexcept
    : complete(other.complete),
      size(other.size),
      app(other.app),
      url(std::move(other.url)),
      path(std::move(other.path)),
      arch(std::move(other.arch)),
      prefers_store(other.prefers_store),
      state_(std::exchange(other.state_, nullptr)) {}

DownloadJob& DownloadJob::operator=(DownloadJob&& other) noexcept {
  if (this != &other) {
    release();
    complete = other.complete;
    size = other.size;
    app = other.app;
    url = std::move(other.url);
    path = std::move(other.path);
    arch = std::move(other.arch);
    prefers_store = other.prefers_store;
    state_ = std::exchange(other.state_, nullptr);
  }
  return *this;
}

void DownloadJob::release() {
  if (state_ == nullptr) return;
  state_->busy.store(false);
  state_ = nullptr;
}

void release_download_job(DownloadJob job) { job.release(); }

}  // namespace qn::download
