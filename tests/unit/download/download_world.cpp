/*
 * Runs a local HTTPS server in the role of the vendor CDN and store hosts, together with an App
 * set up to use it, so download tests send real requests without the outside network. The
 * constructor prepares the App, its state and the route; start() opens the server and then writes
 * the network settings, which need its port. For each request, handle copies the current file and
 * faults under mutex_ and answers from those copies, so a test may change them meanwhile. Faults
 * can hold a response until release() is called.
 */
#include "download_world.hpp"

#include <charconv>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "core/run_paths.hpp"
#include "core/ui_language.hpp"
#include "net/service_hosts.hpp"
#include "sources/cache_clock.hpp"
#include "sources/package_files.hpp"
#include "sources/source_resolution.hpp"

namespace qn::test {
namespace {

using namespace std::chrono_literals;

// Upper bound of a single write, which lets pacing and holding act in the middle of a body: with
// pace_ms at 10, 1 MiB goes out in 16 pieces over at least 160 ms.
constexpr std::size_t k_piece = 64 * 1024;

// Used both for tls_ and for the network settings, so the two name the same hosts.
std::vector<std::string> world_hosts() {
  return {std::string(net::k_vendor_cdn_host), std::string(net::k_store_catalog_host),
          std::string(net::k_store_content_host), std::string(net::k_store_download_host)};
}

std::string host_without_port(const httplib::Request& request) {
  std::string host = request.get_header_value("Host");
  if (auto colon = host.rfind(':'); colon != std::string::npos) host.resize(colon);
  return host;
}

std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text such as "12x"; a value too large for 64 bits arrives as an
  // error and gives nothing too.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// "bytes=A-" or "bytes=A-B"; anything else is not a range we serve.
std::optional<std::pair<std::uint64_t, std::optional<std::uint64_t>>> parse_range(std::string_view text) {
  if (!text.starts_with("bytes=")) return std::nullopt;
  text.remove_prefix(6);
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  // "bytes=5-9" gives 5 and 9, "bytes=5-" gives 5 with an open end. "bytes=-5" fails here on the
  // empty first number, and "bytes=0-1,4-5" fails below because "1,4-5" is no number.
  const auto first = number(text.substr(0, dash));
  if (!first) return std::nullopt;
  if (dash + 1 == text.size()) return std::pair{*first, std::optional<std::uint64_t>()};
  const auto last = number(text.substr(dash + 1));
  if (!last || *last < *first) return std::nullopt;
  return std::pair{*first, last};
}

}  // namespace

DownloadWorld::DownloadWorld() : tls_(world_hosts()), server_(tls_) {
  // These caches outlive a single world, so answers from an earlier test would leak into this one.
  sources::reset_source_caches_for_tests();
  machine_.enter();
  // A proxy from the surrounding environment could lead requests away from the local server.
  clear_proxy_environment();
  store_ui_language(true);
  auto ctx = std::make_shared<AppCtx>();
  ctx->pkg_dir.set(package_dir_.path());
  app_.manage(ctx);
  auto state = download::make_download_state(nullptr);
  // state_ and shell_ are plain pointers to objects handed to app_, usable only while it keeps
  // them.
  state_ = state.get();
  app_.manage(state);
  auto shell = std::make_unique<RecordingShell>();
  shell_ = shell.get();
  app_.attach_shell(std::move(shell));
  // The library routes HEAD requests to Get handlers as well, so handle tells the two apart by
  // method.
  server_.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    handle(request, response);
  });
}

DownloadWorld::~DownloadWorld() {
  std::lock_guard lock(mutex_);
  // Wakes handlers waiting in wait_released before the members are destroyed, so teardown does not
  // sit out their ten seconds.
  stopping_ = true;
  released_cv_.notify_all();
}

void DownloadWorld::set_file(std::string body, std::optional<std::string> etag, std::optional<std::string> version) {
  std::lock_guard lock(mutex_);
  // A new string replaces the old one; responses under way share ownership of the old body and
  // finish with it.
  body_ = std::make_shared<const std::string>(std::move(body));
  etag_ = std::move(etag);
  version_ = std::move(version);
}

void DownloadWorld::set_etag(std::optional<std::string> etag) {
  std::lock_guard lock(mutex_);
  etag_ = std::move(etag);
}

void DownloadWorld::set_accept_ranges(bool accept) {
  std::lock_guard lock(mutex_);
  accept_ranges_ = accept;
}

void DownloadWorld::change_faults(const std::function<void(ServerFaults&)>& change) {
  std::lock_guard lock(mutex_);
  // Runs with mutex_ held, so the callback must not call methods here that take the same lock.
  change(faults_);
}

void DownloadWorld::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  released_cv_.notify_all();
}

// True only after release(); a timeout or teardown gives false. released_ stays set, so later
// holds pass at once.
bool DownloadWorld::wait_released(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  ++held_;
  released_cv_.wait_for(lock, limit, [this] { return released_ || stopping_; });
  --held_;
  return released_ && !stopping_;
}

void DownloadWorld::start() {
  server_.start();
  write_network_json(machine_.root(), world_hosts(), server_.port(), tls_.ca_file());
}

std::vector<ServedRequest> DownloadWorld::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<ServedRequest> DownloadWorld::gets() const {
  std::vector<ServedRequest> found;
  for (auto& request : requests()) {
    if (request.method == "GET") found.push_back(request);
  }
  return found;
}

std::string DownloadWorld::body() const {
  std::lock_guard lock(mutex_);
  return *body_;
}

std::string DownloadWorld::cdn_url() const { return sources::cdn_package_url_x64(); }

sources::StoreDownload DownloadWorld::store_record() const {
  // One copy serves for hash and sizes, so they agree with each other. A record taken before
  // another set_file describes the old body.
  const std::string bytes = body();
  sources::StoreDownload record;
  record.package_full_name = "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1";
  record.version_text = "1.2.3.4";
  record.content_id = "content-1";
  record.sha256 = sha256_hex(bytes);
  record.arch = "x64";
  record.max_download_size = bytes.size();
  record.url = fmt::format("https://{}/files/Quillon-x64.msix?token=t1", net::k_store_download_host);
  record.display_url = fmt::format("https://{}/files/Quillon-x64.msix", net::k_store_download_host);
  record.size = bytes.size();
  return record;
}

download::DownloadCtx DownloadWorld::make_ctx() {
  download::DownloadCtx ctx = download::make_download_ctx(app_, *state_);
  // Captures the two pointers instead of this, and locks because log lines may come from several
  // threads.
  ctx.log = [log = log_, mutex = log_mutex_](std::string_view text) {
    std::lock_guard lock(*mutex);
    log->emplace_back(text);
  };
  return ctx;
}

std::vector<std::string> DownloadWorld::log_lines() const {
  std::lock_guard lock(*log_mutex_);
  return *log_;
}

void DownloadWorld::handle(const httplib::Request& request, httplib::Response& response) {
  // The library parsed the Range header too; left in place it would cut the body again.
  const_cast<httplib::Request&>(request).ranges.clear();
  ServedRequest record{.method = request.method,
                       .host = host_without_port(request),
                       .path = request.path,
                       .range = request.get_header_value("Range"),
                       .if_range = request.get_header_value("If-Range"),
                       .status = 0};
  std::unique_lock lock(mutex_);
  // Kept as an index because requests_ may move its elements as it grows. The status stays 0 until
  // log_status fills it in.
  const int index = static_cast<int>(requests_.size());
  const ServerFaults faults = faults_;
  const auto body = body_;
  const auto etag = etag_;
  const auto version = version_;
  const bool ranges = accept_ranges_;
  requests_.push_back(record);
  // Must come before wait_released and log_status, which take mutex_ themselves.
  lock.unlock();
  const auto log_status = [&](int status) {
    std::lock_guard relock(mutex_);
    requests_[static_cast<std::size_t>(index)].status = status;
  };

  // Applies to GET as well as HEAD. The result is ignored, so the answer goes out after ten
  // seconds even without a release.
  if (faults.hold_head) wait_released(10s);
  if (faults.status_for) {
    // The index counts requests from zero, so a test can refuse just the first one; an empty
    // result leads on to the normal answer.
    if (auto status = faults.status_for(record, index)) {
      response.status = *status;
      response.set_header("Content-Length", "0");
      log_status(*status);
      return;
    }
  }
  const std::uint64_t size = body->size();
  response.set_header("Accept-Ranges", ranges ? "bytes" : "none");
  if (version) response.set_header("x-ms-meta-package_version", *version);
  if (request.method == "HEAD") {
    // Lets HEAD announce a different ETag from the one GET sends for the same file.
    const auto shown = faults.head_etag ? faults.head_etag : etag;
    if (shown) response.set_header("ETag", *shown);
    response.status = 200;
    response.set_header("Content-Length", std::to_string(size));
    log_status(200);
    return;
  }
  if (etag) response.set_header("ETag", *etag);

  std::uint64_t first = 0;
  // Guards against size - 1 wrapping around for an empty file.
  std::uint64_t last = size == 0 ? 0 : size - 1;
  bool partial = false;
  if (!record.range.empty() && ranges && !faults.ignore_range) {
    const auto range = parse_range(record.range);
    // An If-Range that differs from the current ETag turns the request into a full 200 answer, as
    // it does when the file has no ETag.
    const bool matches = record.if_range.empty() || (etag && record.if_range == *etag);
    if (range && matches) {
      if (range->first >= size) {
        response.status = 416;
        response.set_header("Content-Range", fmt::format("bytes */{}", size));
        response.set_header("Content-Length", "0");
        log_status(416);
        return;
      }
      first = range->first;
      // For a file of 100 bytes, "bytes=90-" and "bytes=90-500" both end at 99. With
      // ignore_range_end even "bytes=0-9" runs on to 99.
      last = faults.ignore_range_end ? size - 1 : std::min(range->second.value_or(size - 1), size - 1);
      partial = true;
    }
  }
  response.status = partial ? 206 : 200;
  if (partial) {
    // Shifts only the announced start, the bytes still begin at first. Signed, so that the shift
    // can be negative.
    const auto shown_start = static_cast<std::int64_t>(first) + faults.range_shift;
    response.set_header("Content-Range", faults.asterisk_total
                                             ? fmt::format("bytes {}-{}/*", shown_start, last)
                                             : fmt::format("bytes {}-{}/{}", shown_start, last, size));
  }
  log_status(response.status);
  const std::uint64_t length = size == 0 ? 0 : last - first + 1;
  // Captures copies because the library calls it after handle has returned. Offsets count from the
  // start of the served range, hence the addition of first; returning false breaks the transfer
  // off.
  const auto send = [this, body, first, faults](std::uint64_t offset, std::uint64_t count, httplib::DataSink& sink) {
    const std::uint64_t at = first + offset;
    if (faults.hold_at && at >= *faults.hold_at && !wait_released(10s)) return false;
    std::uint64_t n = std::min<std::uint64_t>(count, k_piece);
    // Ends the piece exactly at the hold point: with hold_at 100000 and a body sent from 0, the
    // pieces are 65536 and 34464 bytes, and the next call waits.
    if (faults.hold_at && at < *faults.hold_at) n = std::min(n, *faults.hold_at - at);
    if (!sink.write(body->data() + at, static_cast<std::size_t>(n))) return false;
    if (faults.pace_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(faults.pace_ms));
    return true;
  };
  // Sent chunked, so no Content-Length reveals the shortfall: the response ends in good order
  // after limit bytes, and the client must notice from what it expected.
  if (faults.short_after) {
    const std::uint64_t limit = std::min(length, *faults.short_after);
    // Shared so the count persists between calls, even if the library copies the provider.
    auto sent = std::make_shared<std::uint64_t>(0);
    response.set_chunked_content_provider("application/octet-stream",
                                          [send, sent, limit](std::size_t, httplib::DataSink& sink) {
                                            if (*sent >= limit) {
                                              sink.done();
                                              return true;
                                            }
                                            const std::uint64_t n = std::min<std::uint64_t>(limit - *sent, k_piece);
                                            if (!send(*sent, n, sink)) return false;
                                            *sent += n;
                                            return true;
                                          });
    return;
  }
  if (length == 0) {
    response.set_header("Content-Length", "0");
    return;
  }
  response.set_content_provider(static_cast<std::size_t>(length), "application/octet-stream",
                                [send](std::size_t offset, std::size_t count, httplib::DataSink& sink) {
                                  return send(offset, count, sink);
                                });
}

std::string pattern_bytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  // The first term repeats every 256 bytes, so the second shifts the pattern in each 64 KiB block
  // and misplaced blocks show up. With seed 0, byte 0 is 0 but byte 65536 is 7.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + (i >> 16) * 7 + seed) & 0xFF);
  return bytes;
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  // Two digits per byte, so 10 becomes "0a" and the 32 bytes of SHA-256 give 64 characters.
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

}  // namespace qn::test
