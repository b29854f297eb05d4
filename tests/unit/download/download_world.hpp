#pragma once
// The world of a download test: a simulated machine, an application with its package folder,
// download state and a recording shell, and one HTTPS server on 127.0.0.1 that answers for the
// vendor CDN and the Store hosts. The server serves one file with its own Range and If-Range
// handling, logs every request and injects the faults a test asks for.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

#include "core/app_handle.hpp"
#include "download/download_ctx.hpp"
#include "download/download_state.hpp"
#include "recording_shell.hpp"
#include "sources/store_delivery.hpp"
#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"
#include "support/test_tls.hpp"

namespace qn::test {

struct ServedRequest {
  std::string method;
  std::string host;
  std::string path;
  std::string range;     // empty when none
  std::string if_range;  // empty when none
  int status = 0;
};

// What the server does; read under the world's lock for every request.
struct ServerFaults {
  bool ignore_range = false;                // 200 with the whole file in place of 206
  std::int64_t range_shift = 0;             // the Content-Range start is moved by this
  bool asterisk_total = false;              // "bytes A-B/*"
  bool ignore_range_end = false;            // a range is served to the end of the file
  std::optional<std::uint64_t> short_after;  // a chunked body that ends cleanly after this many bytes
  std::optional<std::uint64_t> hold_at;      // the body stops at this file offset until released
  bool hold_head = false;                    // no answer until released
  int pace_ms = 0;                           // a pause after every 64 KiB piece
  std::optional<std::string> head_etag;      // HEAD answers with this ETag instead
  // Answers the request with a status of its own and no body (nothing: serve normally).
  std::function<std::optional<int>(const ServedRequest&, int index)> status_for;
};

class DownloadWorld {
 public:
  DownloadWorld();
  ~DownloadWorld();

  // The served file. Set before start() or under way.
  void set_file(std::string body, std::optional<std::string> etag, std::optional<std::string> version = "1.2.3.4");
  void set_etag(std::optional<std::string> etag);
  void set_accept_ranges(bool accept);
  void change_faults(const std::function<void(ServerFaults&)>& change);
  // Lets held heads and bodies go on.
  void release();
  // Responses waiting at the hold point now.
  int held() const { return held_.load(); }

  void start();

  std::vector<ServedRequest> requests() const;
  std::vector<ServedRequest> gets() const;  // GET requests only
  std::string body() const;

  App& app() { return app_; }
  RecordingShell& shell() { return *shell_; }
  download::DownloadState& state() { return *state_; }
  const SimMachine& machine() const { return machine_; }
  const std::filesystem::path& package_dir() const { return package_dir_.path(); }
  std::filesystem::path package() const { return package_dir_.path() / "Quillon-x64.msix"; }
  std::string cdn_url() const;

  // A Store delivery record of the served file (size and digest of the body).
  sources::StoreDownload store_record() const;

  // A context whose reports go to the recording shell and whose log lines are kept.
  download::DownloadCtx make_ctx();
  std::vector<std::string> log_lines() const;

 private:
  void handle(const httplib::Request& request, httplib::Response& response);
  bool wait_released(std::chrono::milliseconds limit);

  SimMachine machine_;
  TestTls tls_;
  TempDir package_dir_;
  App app_;
  RecordingShell* shell_ = nullptr;
  download::DownloadState* state_ = nullptr;

  mutable std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
  bool stopping_ = false;
  std::atomic<int> held_{0};
  std::shared_ptr<const std::string> body_ = std::make_shared<const std::string>();
  std::optional<std::string> etag_;
  std::optional<std::string> version_;
  bool accept_ranges_ = true;
  ServerFaults faults_;
  std::vector<ServedRequest> requests_;
  std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<std::mutex> log_mutex_ = std::make_shared<std::mutex>();
  // Last, so that it stops (and its handlers end) before anything they use goes.
  TlsServer server_;
};

// Bytes that differ at every position within a block, so a misplaced range shows.
std::string pattern_bytes(std::size_t size, unsigned seed = 7);

std::string sha256_hex(std::string_view bytes);

}  // namespace qn::test
