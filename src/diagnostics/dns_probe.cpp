#include "diagnostics/dns_probe.hpp"

#include <thread>

#include <fmt/format.h>

#include "net/service_hosts.hpp"
#include "platform/name_resolution.hpp"

namespace qn::diagnostics {
namespace {

constexpr Text k_title{"DNS", "DNS"};
constexpr Text k_failed{"本机解析失败，请检查 DNS 或代理的远程解析设置。",
                        "Local resolution failed. Check DNS or proxy-side resolution."};
constexpr std::uint16_t k_https_port = 443;

// The thread body: everything it touches it owns or shares through the mailbox.
void resolve_and_post(const std::shared_ptr<DnsMailbox>& mailbox, ReportClock::time_point start,
                      const std::vector<std::string>& hosts) {
  bool resolved = false;
  try {
    for (const auto& host : hosts) {
      if (platform::resolve_host(host, k_https_port)) resolved = true;
    }
  } catch (...) {
    resolved = false;
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(ReportClock::now() - start);
  mailbox->post(DnsProbeResult{.resolved = resolved, .elapsed_ms = static_cast<std::uint64_t>(elapsed.count())});
}

}  // namespace

void DnsMailbox::post(DnsProbeResult result) {
  {
    std::lock_guard lock(mutex_);
    result_ = result;
  }
  posted_.notify_all();
}

std::optional<DnsProbeResult> DnsMailbox::wait_until(ReportClock::time_point deadline) {
  std::unique_lock lock(mutex_);
  posted_.wait_until(lock, deadline, [this] { return result_.has_value(); });
  return result_;
}

std::vector<std::string> dns_probe_hosts() {
  return {std::string(net::k_vendor_cdn_host), std::string(net::k_store_catalog_host)};
}

std::shared_ptr<DnsMailbox> start_dns_probe(ReportClock::time_point start, std::vector<std::string> hosts) {
  auto mailbox = std::make_shared<DnsMailbox>();
  try {
    std::thread([mailbox, start, hosts = std::move(hosts)] {
      try {
        resolve_and_post(mailbox, start, hosts);
      } catch (...) {
        // Nothing is posted: the report counts the resolution as failed.
      }
    }).detach();
  } catch (...) {
    // No thread: nothing will be posted.
  }
  return mailbox;
}

EnvCheck dns_item(const std::optional<DnsProbeResult>& result, std::chrono::milliseconds deadline,
                  const std::vector<std::string>& hosts, RunLanguage lang) {
  EnvCheck item{.id = "dns", .title = lang.text(k_title), .detail = {}, .status = k_status_warn};
  // A message taken after the deadline had passed counts only when it was in time itself.
  const bool in_time = result && result->elapsed_ms <= static_cast<std::uint64_t>(deadline.count());
  if (!in_time || !result->resolved) {
    item.detail = lang.text(k_failed);
    return item;
  }
  std::string names;
  for (const auto& host : hosts) names += (names.empty() ? "" : " / ") + host;
  item.status = k_status_ok;
  item.detail = fmt::format("{} · {} ms", names, result->elapsed_ms);
  return item;
}

}  // namespace qn::diagnostics
