/*
 * Runs one HTTP hop on a pooled libcurl handle pair, turning libcurl's push callbacks into calls
 * that block in short slices. A Transfer takes its pair at construction, start configures it and
 * hands it to the multi handle, wait_head drives it until the final head is parsed, and read then
 * hands out the body. Both loops share pump, which runs the callbacks on the calling thread, so
 * the head, buffer and result need no lock. Only the pool's lists and the abort signal are touched
 * across threads. The destructor detaches the handle and gives the pair back.
 */
#include "net/curl_transfer.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "core/text_util.hpp"
#include "net/curl_library.hpp"

namespace qn::net {
namespace {

using Clock = std::chrono::steady_clock;

// The most that waits in memory before the transfer is paused until the reader catches up.
constexpr std::size_t k_block = 256 * 1024;

// The result points into the caller's text, so on_header copies whatever it keeps before libcurl
// reuses its memory. Line ends are cut only at the back, which turns the closing "\r\n" of a head
// into an empty view.
std::string_view trim_ows(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// Takes exactly three digits after the first blank: in "HTTP/1.1 200 OK" the blank is at 8, at
// least 12 characters are needed, and positions 9 to 11 give 200. Anything else gives 0, which
// on_header does not accept as a final status.
long status_of_line(std::string_view line) {
  const auto blank = line.find(' ');
  if (blank == std::string_view::npos || line.size() < blank + 4) return 0;
  long status = 0;
  for (size_t i = blank + 1; i < blank + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    status = status * 10 + (line[i] - '0');
  }
  return status;
}

// Clamped at zero, so a passed limit never yields a negative wait; next_wait reads zero as "time
// is up".
std::chrono::milliseconds left_of(std::chrono::milliseconds limit, Clock::time_point since) {
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
  return spent >= limit ? std::chrono::milliseconds(0) : limit - spent;
}

// How long the next wait may be: the slice, cut to what is left of the stall limit counted
// from `since`; nothing once the limit has passed.
std::optional<std::chrono::milliseconds> next_wait(std::chrono::milliseconds slice,
                                                   const std::optional<std::chrono::milliseconds>& limit,
                                                   Clock::time_point since) {
  if (!limit) return slice;
  const auto left = left_of(*limit, since);
  if (left.count() == 0) return std::nullopt;
  // With a slice of 200 ms and a limit of 30 s, 29.9 s already spent leaves a wait of 100 ms, so
  // the limit is not overshot by a whole slice.
  return std::min(slice, left);
}

// Rounds down, for failure texts only: 1500 ms reads as 1.
long whole_seconds(std::chrono::milliseconds span) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(span).count());
}

}  // namespace

// Either handle may come back null; nothing is thrown here, and valid() lets Transfer::start
// report it as a failure text.
CurlPair::CurlPair() : multi_(curl().multi_init()), easy_(curl().easy_init()) {
  // One cached connection per pair: the pool's size is then the idle-connection limit.
  if (multi_ != nullptr) curl().multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 1L);
}

CurlPair::~CurlPair() {
  if (easy_ != nullptr) curl().easy_cleanup(easy_);
  if (multi_ != nullptr) curl().multi_cleanup(multi_);
}

// Hands out the pair returned last, whose connection has been idle for the shortest time. The
// caller owns the pair alone until give_back, so the handles themselves need no lock. A new pair
// is built after the lock is released, so other threads do not wait for it.
std::unique_ptr<CurlPair> PairPool::take(const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    auto it = idle_.find(key);
    if (it != idle_.end() && !it->second.empty()) {
      auto pair = std::move(it->second.back());
      it->second.pop_back();
      return pair;
    }
  }
  return std::make_unique<CurlPair>();
}

void PairPool::give_back(const std::string& key, std::unique_ptr<CurlPair> pair) {
  // A pair whose handles could not be created is dropped here, so a later take cannot receive it
  // from the pool.
  if (!pair || !pair->valid()) return;
  std::lock_guard lock(mutex_);
  auto& idle = idle_[key];
  if (idle_per_host_ && idle.size() >= *idle_per_host_) return;  // closed as it goes out of scope
  idle.push_back(std::move(pair));
}

void AbortSignal::fire() {
  // The flag is set before the wake-up: a thread roused from its poll must find it set, or it
  // would go back to waiting. It also covers a signal fired while no multi handle is being
  // watched.
  fired_.store(true);
  // Held during the wake-up, so watch(nullptr) cannot return, and the handle cannot go back to the
  // pool, while it is still being used here.
  std::lock_guard lock(mutex_);
  if (multi_ != nullptr) curl().multi_wakeup(multi_);
}

void AbortSignal::watch(CURLM* multi) {
  std::lock_guard lock(mutex_);
  multi_ = multi;
}

// The pair is taken with key_, not with the parameter, which has been moved from by then; this
// relies on key_ being declared before pair_.
Transfer::Transfer(PairPool& pool, std::string key, std::shared_ptr<AbortSignal> abort)
    : pool_(pool), key_(std::move(key)), abort_(std::move(abort)), pair_(pool_.take(key_)) {}

Transfer::~Transfer() {
  // Comes first, because once the pair is back in the pool another transfer may own it, and a late
  // fire() must not reach that one.
  abort_->watch(nullptr);
  // The handle must leave the multi handle before the lists are freed: libcurl does not copy them
  // and may read them for as long as the transfer is attached.
  if (attached_) curl().multi_remove_handle(pair_->multi(), pair_->easy());
  curl().slist_free_all(header_list_);
  curl().slist_free_all(connect_to_list_);
  // An unfinished transfer's connection is closed by the removal; the pair stays reusable.
  pool_.give_back(key_, std::move(pair_));
}

// Meant to be called once per object, before wait_head: the option lists and the parsing state are
// not cleared for a second run. No network traffic happens here; the first pump begins it.
std::optional<std::string> Transfer::start(const HopSettings& settings) {
  host_ = settings.host;
  if (!pair_ || !pair_->valid()) return fmt::format("request to {} failed: out of memory", host_);
  CURL* easy = pair_->easy();
  // A pooled handle still carries the previous hop's options, including callback pointers to a
  // Transfer that is gone. The reset drops them but keeps the multi handle's cached connection.
  curl().easy_reset(easy);
  set_connection_options(easy, settings);
  set_routing(easy, settings);
  set_request_headers(easy, settings);
  set_method(easy, settings);
  set_callbacks(easy);
  return attach(easy, settings.url);
}

void Transfer::set_connection_options(CURL* easy, const HopSettings& settings) {
  curl().easy_setopt(easy, CURLOPT_SHARE, settings.share);
  // Keeps libcurl from using signals for its timeouts, which would be unsuitable with transfers
  // running on several threads.
  curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl().easy_setopt(easy, CURLOPT_URL, settings.url.c_str());
  curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect answer comes back as an ordinary head, leaving the decision to follow it to the
  // caller.
  curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl().easy_setopt(easy, CURLOPT_HTTP_VERSION, settings.http_version);
  curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
  // libcurl reads 0 as "no limit", so a limit of 0 ms is raised to 1 ms and still expires.
  if (settings.timeout) curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(settings.timeout->count())));
  curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 requires the certificate to match the host name, in addition to the chain check
  // above.
  curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (settings.ca_file) curl().easy_setopt(easy, CURLOPT_CAINFO, settings.ca_file->c_str());
  // Our choice of proxy, made for this hop; the empty texts keep libcurl from reading the
  // environment itself.
  curl().easy_setopt(easy, CURLOPT_PROXY, settings.proxy ? settings.proxy->c_str() : "");
  curl().easy_setopt(easy, CURLOPT_NOPROXY, "");
  // Without this, a proxy's "200" answer to CONNECT would reach on_header and be taken for the
  // final head of the response.
  curl().easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (settings.user_agent) curl().easy_setopt(easy, CURLOPT_USERAGENT, settings.user_agent->c_str());
}

void Transfer::set_routing(CURL* easy, const HopSettings& settings) {
  for (const auto& entry : settings.connect_to) connect_to_list_ = curl().slist_append(connect_to_list_, entry.c_str());
  if (connect_to_list_ != nullptr) curl().easy_setopt(easy, CURLOPT_CONNECT_TO, connect_to_list_);
  // A refused start ends the lookup as an unknown name, in libcurl's own words.
  if (settings.resolver_refused) curl().easy_setopt(easy, CURLOPT_RESOLVER_START_FUNCTION, &Transfer::refuse_resolver);
}

void Transfer::set_request_headers(CURL* easy, const HopSettings& settings) {
  for (const auto& [name, value] : settings.headers) {
    header_list_ = curl().slist_append(header_list_, fmt::format("{}: {}", name, value).c_str());
  }
  // A name without a value removes the header libcurl would add by itself to larger POST bodies,
  // so sending does not pause for a 100 Continue.
  header_list_ = curl().slist_append(header_list_, "Expect:");
  curl().easy_setopt(easy, CURLOPT_HTTPHEADER, header_list_);
}

// Only the POST branch sends settings.body. HEAD uses NOBODY rather than a custom method word,
// since libcurl would otherwise wait for a body that never comes.
void Transfer::set_method(CURL* easy, const HopSettings& settings) {
  if (settings.method == "HEAD") {
    curl().easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (settings.method == "POST") {
    const std::string& body = settings.body ? *settings.body : std::string();
    curl().easy_setopt(easy, CURLOPT_POST, 1L);
    // The size has to be set before COPYPOSTFIELDS, which copies that many bytes at once. Without
    // it libcurl would measure the text up to its first zero byte and cut a binary body short.
    curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl().easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
  } else if (settings.method == "GET") {
    curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    curl().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, settings.method.c_str());
  }
}

// libcurl now holds pointers to this object and its error buffer, so the Transfer must stay in
// place until the destructor has removed the handle.
void Transfer::set_callbacks(CURL* easy) {
  curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl().easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_write);
  curl().easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer_);
}

std::optional<std::string> Transfer::attach(CURL* easy, const std::string& url) {
  head_ = HttpHead{};
  head_.final_url = url;
  if (const CURLMcode code = curl().multi_add_handle(pair_->multi(), easy); code != CURLM_OK) {
    return fmt::format("request to {} failed: {}", host_, curl().multi_strerror(code));
  }
  // Set only after a successful add, so the destructor does not remove a handle that was never
  // attached.
  attached_ = true;
  abort_->watch(pair_->multi());
  return std::nullopt;
}

int Transfer::refuse_resolver(void*, void*, void*) { return 1; }

// libcurl calls this once per complete header line. Returning anything but the full length would
// make it abort the transfer.
size_t Transfer::on_header(char* data, size_t size, size_t count, void* self) {
  auto& t = *static_cast<Transfer*>(self);
  const size_t length = size * count;
  if (t.head_done_) return length;  // trailers of a chunked body
  const std::string_view line(data, length);
  const std::string_view content = trim_ows(line);
  if (line.starts_with("HTTP/")) {
    t.line_status_ = status_of_line(content);
    // Each status line starts a new head, so the fields of an interim answer do not mix with those
    // of the final one.
    t.head_.headers.clear();
  } else if (content.empty()) {
    // An interim answer (100 Continue and the like) is followed by the real one.
    if (t.line_status_ >= 200) {
      t.head_.status = t.line_status_;
      t.head_done_ = true;
    }
  } else if ((line.front() == ' ' || line.front() == '\t') && !t.head_.headers.empty()) {
    // A line starting with a blank continues the previous field: "a" followed by " b" becomes "a
    // b".
    t.head_.headers.back().second += ' ';
    t.head_.headers.back().second += content;
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    t.head_.headers.emplace_back(ascii_lower(trim_ows(line.substr(0, colon))), std::string(trim_ows(line.substr(colon + 1))));
  }
  return length;
}

size_t Transfer::on_write(char* data, size_t size, size_t count, void* self) {
  auto& t = *static_cast<Transfer*>(self);
  const size_t length = size * count;
  // A read that found nothing waiting takes the bytes straight into its own buffer; only what
  // does not fit waits here. That saves a copy of nearly every byte of a body.
  if (t.pending() == 0 && t.target_filled_ < t.target_.size()) {
    const size_t taken = std::min(length, t.target_.size() - t.target_filled_);
    std::memcpy(t.target_.data() + t.target_filled_, data, taken);
    t.target_filled_ += taken;
    if (taken < length) {
      t.buffer_.clear();
      t.buffer_offset_ = 0;
      t.buffer_.append(data + taken, length - taken);
    }
    return length;
  }
  // Checked before appending, so the buffer may exceed k_block by part of one delivery. A delivery
  // is taken whole or refused whole.
  if (t.pending() >= k_block) {
    // libcurl keeps these bytes and hands them over again once the transfer is resumed.
    t.paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (t.buffer_offset_ > 0 && t.buffer_offset_ == t.buffer_.size()) {
    t.buffer_.clear();
    t.buffer_offset_ = 0;
  }
  t.buffer_.append(data, length);
  return length;
}

// Does whatever libcurl can do without waiting; on_header and on_write run inside it. Once
// finished_ is set, further calls change nothing and the first result stands.
void Transfer::pump() {
  if (finished_) return;
  int running = 0;
  if (const CURLMcode code = curl().multi_perform(pair_->multi(), &running); code != CURLM_OK) {
    finished_ = true;
    result_ = CURLE_FAILED_INIT;
    multi_error_ = curl().multi_strerror(code);
    return;
  }
  int queued = 0;
  while (CURLMsg* message = curl().multi_info_read(pair_->multi(), &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == pair_->easy()) {
      finished_ = true;
      result_ = message->data.result;
    }
  }
}

void Transfer::poll(std::chrono::milliseconds slice) {
  // At least 1 ms, so a zero slice does not turn the callers' loops into busy waiting. A wake-up
  // from AbortSignal ends the poll early.
  curl().multi_poll(pair_->multi(), nullptr, 0, static_cast<int>(std::max<long long>(1, slice.count())), nullptr);
}

bool Transfer::stop_requested(const StreamControl& control) const {
  return abort_->fired() || (control.should_stop && control.should_stop());
}

// Prefers the multi handle's error, as result_ is then only a placeholder. Otherwise libcurl's
// general text is followed by the error buffer's detail, unless the two are the same.
StreamFailure Transfer::transport_failure() const {
  if (!multi_error_.empty()) return {StreamFailureKind::transport, fmt::format("request to {} failed: {}", host_, multi_error_)};
  std::string text = fmt::format("request to {} failed: {}", host_, curl().easy_strerror(result_));
  if (error_buffer_[0] != '\0' && std::strcmp(error_buffer_, curl().easy_strerror(result_)) != 0) {
    text += ": ";
    text += error_buffer_;
  }
  return {StreamFailureKind::transport, text};
}

std::expected<void, StreamFailure> Transfer::wait_head(const StreamControl& control) {
  // Counted from the call and not restarted by partial progress, so a head trickling in line by
  // line still has to be complete within the limit.
  const auto started = Clock::now();
  while (true) {
    if (stop_requested(control)) return std::unexpected(StreamFailure{StreamFailureKind::stopped, "stopped"});
    pump();
    // Tested before finished_: a short response may deliver its head and its end in one pump. A
    // failure after the head is then reported by read.
    if (head_done_) return {};
    if (finished_) {
      if (result_ != CURLE_OK || !multi_error_.empty()) return std::unexpected(transport_failure());
      return std::unexpected(StreamFailure{StreamFailureKind::transport,
                                           fmt::format("request to {} failed: the response ended before its head", host_)});
    }
    const auto wait = next_wait(control.slice, control.head_stall_limit, started);
    if (!wait) {
      return std::unexpected(StreamFailure{StreamFailureKind::stalled, fmt::format("no response from {} within {}s", host_,
                                                                                   whole_seconds(*control.head_stall_limit))});
    }
    poll(*wait);
  }
}

std::size_t Transfer::pump_into(std::span<char> target) {
  target_ = target;
  target_filled_ = 0;
  pump();
  // Cleared at once, since the reader's memory is only known to be valid during this call; bytes
  // delivered at other times go to buffer_.
  target_ = {};
  return std::exchange(target_filled_, 0);
}

// Serves buffered bytes first, then the end or failure, then the network, so everything received
// before an error still reaches the caller. The buffer must not be empty, because a count of 0
// means the end of the body.
std::expected<std::size_t, StreamFailure> Transfer::read(std::span<char> buffer, const StreamControl& control) {
  // Restarted on every call, so time the consumer spends between reads does not count as a stall.
  auto last_data = Clock::now();
  const std::span<char> wanted = buffer.first(std::min(buffer.size(), k_block));
  while (true) {
    if (pending() > 0) {
      const std::size_t count = std::min(pending(), wanted.size());
      std::memcpy(buffer.data(), buffer_.data() + buffer_offset_, count);
      buffer_offset_ += count;
      if (buffer_offset_ == buffer_.size()) {
        buffer_.clear();
        buffer_offset_ = 0;
      }
      if (paused_ && pending() == 0) {
        // Cleared before resuming, because libcurl may call on_write from inside easy_pause and
        // that call may pause again. The drained buffer is already reset, so those bytes land at
        // its start.
        paused_ = false;
        curl().easy_pause(pair_->easy(), CURLPAUSE_CONT);
      }
      return count;
    }
    if (finished_) {
      if (result_ != CURLE_OK || !multi_error_.empty()) return std::unexpected(transport_failure());
      return 0;
    }
    if (stop_requested(control)) return std::unexpected(StreamFailure{StreamFailureKind::stopped, "stopped"});
    // Bytes that arrive together with the end of the transfer are returned now; the next call
    // reports the end or the failure.
    if (const std::size_t direct = pump_into(wanted); direct > 0) return direct;
    if (pending() > 0 || finished_) {
      last_data = Clock::now();
      continue;
    }
    const auto wait = next_wait(control.slice, control.body_stall_limit, last_data);
    if (!wait) {
      return std::unexpected(StreamFailure{StreamFailureKind::stalled, fmt::format("no data from {} for {}s", host_,
                                                                                   whole_seconds(*control.body_stall_limit))});
    }
    poll(*wait);
  }
}

}  // namespace qn::net
