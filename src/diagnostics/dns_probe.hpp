#pragma once
// The name-resolution probe of the diagnostics report. It runs on a detached thread, since a
// resolver can hang far longer than a report may wait; the report waits for its message only
// until a deadline and then goes on without it. The thread shares nothing with the report but
// the mailbox it owns a share of, so a late message is simply dropped with the mailbox.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/check_item.hpp"
#include "diagnostics/run_language.hpp"

namespace qn::diagnostics {

struct DnsProbeResult {
  bool resolved = false;
  std::uint64_t elapsed_ms = 0;  // from the report's start

  bool operator==(const DnsProbeResult&) const = default;
};

using ReportClock = std::chrono::steady_clock;

class DnsMailbox {
 public:
  void post(DnsProbeResult result);
  // The message, waiting for it until the deadline; one already there is taken even when the
  // deadline has passed.
  std::optional<DnsProbeResult> wait_until(ReportClock::time_point deadline);

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::optional<DnsProbeResult> result_;
};

// The vendor CDN's and the Store catalogue's host names, in that order.
std::vector<std::string> dns_probe_hosts();

// Resolves each host on port 443 one after the other on a detached thread and posts whether
// any gave an address. A thread that cannot be started posts nothing.
std::shared_ptr<DnsMailbox> start_dns_probe(ReportClock::time_point start, std::vector<std::string> hosts);

// `dns`: ok for a resolution that succeeded within the deadline, else warn.
EnvCheck dns_item(const std::optional<DnsProbeResult>& result, std::chrono::milliseconds deadline,
                  const std::vector<std::string>& hosts, RunLanguage lang);

}  // namespace qn::diagnostics
