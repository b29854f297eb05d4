#include "diagnostics/dns_probe.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/sim_machine.hpp"

namespace qn {
namespace {

using namespace std::chrono_literals;

constexpr diagnostics::RunLanguage k_en{.english = true};
const std::vector<std::string> k_hosts = {"cdn.example.invalid", "catalog.example.invalid"};

TEST(DnsItem, OnlyAResolutionWithinTheDeadlineCounts) {
  struct Case {
    std::optional<diagnostics::DnsProbeResult> result;
    const char* status;
    const char* detail;
  };
  const char* failed = "Local resolution failed. Check DNS or proxy-side resolution.";
  const Case cases[] = {
      {diagnostics::DnsProbeResult{.resolved = true, .elapsed_ms = 12}, "ok", "cdn.example.invalid / catalog.example.invalid · 12 ms"},
      {diagnostics::DnsProbeResult{.resolved = true, .elapsed_ms = 4000}, "ok", "cdn.example.invalid / catalog.example.invalid · 4000 ms"},
      {diagnostics::DnsProbeResult{.resolved = true, .elapsed_ms = 4001}, "warn", failed},
      {diagnostics::DnsProbeResult{.resolved = false, .elapsed_ms = 5}, "warn", failed},
      {std::nullopt, "warn", failed},
  };
  for (const Case& c : cases) EXPECT_EQ(diagnostics::dns_item(c.result, 4000ms, k_hosts, k_en), (diagnostics::EnvCheck{"dns", "DNS", c.detail, c.status}));
  EXPECT_EQ(diagnostics::dns_item(std::nullopt, 4000ms, k_hosts, diagnostics::RunLanguage{.english = false}).detail,
            "本机解析失败，请检查 DNS 或代理的远程解析设置。");
}

TEST(DnsProbe, PostsWhetherAnyHostResolved) {
  test::SimMachine m;
  m.enter();
  test::write_file(m.root() / "network.json", R"({"routes": {"catalog.example.invalid:443": "127.0.0.1:9"}})");
  const auto start = diagnostics::ReportClock::now();
  auto found = diagnostics::start_dns_probe(start, k_hosts)->wait_until(start + 20s);
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->resolved);

  auto lost = diagnostics::start_dns_probe(start, {"other.invalid"})->wait_until(diagnostics::ReportClock::now() + 20s);
  ASSERT_TRUE(lost.has_value());
  EXPECT_FALSE(lost->resolved);
}

TEST(DnsProbe, ASlowResolverIsNotAwaitedPastTheDeadline) {
  test::SimMachine m;
  m.enter();
  test::write_file(m.root() / "network.json", R"({"routes": {"cdn.example.invalid:443": "127.0.0.1:9"}})");
  m.set_fact("dns_delay_ms", "1000");
  const auto start = diagnostics::ReportClock::now();
  auto mailbox = diagnostics::start_dns_probe(start, k_hosts);
  EXPECT_EQ(mailbox->wait_until(start + 100ms), std::nullopt) << "the resolver is still busy";
  // The late answer still arrives; the report has moved on by then and drops it with the mailbox.
  auto late = mailbox->wait_until(diagnostics::ReportClock::now() + 30s);
  ASSERT_TRUE(late.has_value());
  EXPECT_TRUE(late->resolved);
  EXPECT_EQ(diagnostics::dns_item(late, 100ms, k_hosts, k_en).status, "warn");
}

}  // namespace
}  // namespace qn
