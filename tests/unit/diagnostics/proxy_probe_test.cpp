#include "diagnostics/proxy_probe.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "support/sim_machine.hpp"

namespace qn {
namespace {

constexpr const char* k_key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* k_proxy_variables[] = {"HTTPS_PROXY", "HTTP_PROXY", "ALL_PROXY",
                                             "https_proxy", "http_proxy", "all_proxy"};

TEST(DetectProxy, InternetSettingsThenTheEnvironment) {
  struct Case {
    std::vector<std::vector<std::string>> registry;  // winsim commands
    std::vector<std::pair<const char*, const char*>> env;
    bool detected;
    const char* what;
  };
  const Case cases[] = {
      {{}, {}, false, "nothing configured"},
      {{{"reg-set", k_key, "ProxyEnable", "REG_DWORD", "0"}, {"reg-set", k_key, "AutoConfigURL", "REG_SZ", "  "}},
       {{"HTTP_PROXY", ""}}, false, "ProxyEnable 0, a blank script address and an empty variable"},
      {{{"reg-set", k_key, "ProxyEnable", "REG_DWORD", "1"}}, {}, true, "ProxyEnable 1"},
      {{{"reg-set", k_key, "ProxyEnable", "REG_DWORD_BIG_ENDIAN", "1"}}, {}, true, "a big-endian DWORD"},
      {{{"reg-set-hex", k_key, "ProxyEnable", "REG_DWORD", "0100"}}, {}, false, "a DWORD of two bytes"},
      {{{"reg-set", k_key, "ProxyEnable", "REG_SZ", "1"}}, {}, false, "a text is no DWORD"},
      {{{"reg-set", k_key, "AutoConfigURL", "REG_SZ", "http://wpad.corp.example/proxy.pac"}}, {}, true, "a script"},
      {{}, {{"ALL_PROXY", "socks5://127.0.0.1:1080"}}, true, "ALL_PROXY"},
      {{}, {{"HTTPS_PROXY", "http://user:secret@proxy.example:8080"}}, true, "HTTPS_PROXY"},
      {{}, {{"https_proxy", "http://proxy.example:8080"}}, true, "a lower-case spelling, as the download clients read it"},
      {{}, {{"all_proxy", ""}}, false, "an empty lower-case variable"},
  };
  test::SimMachine m;
  m.enter();
  for (const Case& c : cases) {
    m.winsim({"reg-delete", k_key});
    for (const char* name : k_proxy_variables) ::unsetenv(name);
    for (const auto& command : c.registry) m.winsim(command);
    for (const auto& [name, value] : c.env) ::setenv(name, value, 1);
    EXPECT_EQ(diagnostics::detect_proxy(), c.detected) << c.what;
  }
}

TEST(ProxyItem, NamesNoAddressAndWarnsOnlyWhenTheNetworkFailed) {
  const diagnostics::RunLanguage en{.english = true};
  EXPECT_EQ(diagnostics::proxy_item(false, false, en),
            (diagnostics::EnvCheck{"proxy", "System and environment proxy", "No explicit proxy configuration detected.", "ok"}));
  EXPECT_EQ(diagnostics::proxy_item(true, true, en),
            (diagnostics::EnvCheck{"proxy", "System and environment proxy",
                      "Proxy or automatic configuration detected. Addresses omitted.", "ok"}));
  EXPECT_EQ(diagnostics::proxy_item(true, false, en),
            (diagnostics::EnvCheck{"proxy", "System and environment proxy",
                      "Check the configured proxy and its access to the official CDN.", "warn"}));
  EXPECT_EQ(diagnostics::proxy_item(true, false, diagnostics::RunLanguage{.english = false}),
            (diagnostics::EnvCheck{"proxy", "系统与环境代理", "检测到代理配置，请确认代理可用并允许访问官方 CDN。", "warn"}));
}

}  // namespace
}  // namespace qn
