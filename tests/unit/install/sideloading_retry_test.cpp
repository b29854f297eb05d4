/*
 * Checks when a failed installation is put down to the local sideloading switch, and what turning
 * that switch on does. The first test feeds local_sideloading_blocks combinations of error code,
 * policy value and local value. The others call unlock_sideloading_for_retry with and without
 * elevation, then look at the registry and at the log kept in app_.
 */
#include "install/sideloading_retry.hpp"

#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"
#include "core/log_writer.hpp"
#include "core/run_paths.hpp"
#include "install_fixture.hpp"

namespace qn {
namespace {

constexpr std::string_view k_unlock_key = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\AppModelUnlock";
constexpr std::string_view k_policy_key = "HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\Appx";

class SideloadingRetry : public test::InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    app_.manage(std::make_shared<LogState>());
    app_.manage(std::make_shared<AppCtx>());
  }
  // An empty optional deletes the value, which keeps "not set" apart from "0" and clears what an
  // earlier case left behind.
  void set(std::string_view key, const std::optional<std::string>& value) const {
    if (!value) {
      m_.winsim({"reg-delete", std::string(key), "AllowAllTrustedApps"});
      return;
    }
    m_.winsim({"reg-set", std::string(key), "AllowAllTrustedApps", "REG_DWORD", *value});
  }
  App app_;
};

TEST_F(SideloadingRetry, BlocksOnlyForTheSideloadingErrorUnderTheLocalSwitchAtZero) {
  // Blocking takes three things at once: the code spelled exactly 0x80073CFF, no policy value, and
  // a local value of 0. A policy of 1 or 0 gives false even with the local value at 0, and an
  // absent local value does not count as 0.
  const struct {
    std::string code;
    std::optional<std::string> policy;
    std::optional<std::string> local;
    bool blocks;
  } cases[] = {
      {"0x80073CFF", std::nullopt, "0", true},  {"0x80073CFF", std::nullopt, "1", false},
      {"0x80073CFF", std::nullopt, std::nullopt, false}, {"0x80073CFF", "1", "0", false},
      {"0x80073CFF", "0", "0", false},          {"0x80073cff", std::nullopt, "0", false},
      {"0x80073D02", std::nullopt, "0", false},
  };
  for (const auto& c : cases) {
    set(k_policy_key, c.policy);
    set(k_unlock_key, c.local);
    EXPECT_EQ(install::local_sideloading_blocks(CmdError{c.code, "m", "h"}), c.blocks)
        << c.code << " policy " << c.policy.value_or("-") << " local " << c.local.value_or("-");
  }
}

TEST_F(SideloadingRetry, AsksForRightsThenLeaveThenSwitchesItOn) {
  set(k_unlock_key, "0");
  // Lack of elevation is reported even though the flag is true. Once elevated, a false flag gives
  // REPAIR_REQUIRED and the value stays 0.
  EXPECT_EQ(install::unlock_sideloading_for_retry(app_, true).error().code, "NEED_ELEVATION");
  ::setenv("QNSIM_ELEVATED", "1", 1);
  EXPECT_EQ(install::unlock_sideloading_for_retry(app_, false).error().code, "REPAIR_REQUIRED");
  EXPECT_EQ(state("registry.json")[std::string(k_unlock_key)]["AllowAllTrustedApps"]["data"], 0);

  ASSERT_TRUE(install::unlock_sideloading_for_retry(app_, true));
  EXPECT_EQ(state("registry.json")[std::string(k_unlock_key)]["AllowAllTrustedApps"]["data"], 1);
  EXPECT_NE(app_.state<LogState>()->snapshot().find("[install] enabled local sideloading after 0x80073CFF, retrying once"),
            std::string::npos);
}

TEST_F(SideloadingRetry, AFailedSwitchIsTheResult) {
  ::setenv("QNSIM_ELEVATED", "1", 1);
  set(k_policy_key, "0");
  // Elevation and a true flag do not override a policy of 0, and the log must not claim that
  // anything was enabled.
  auto refused = install::unlock_sideloading_for_retry(app_, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "POLICY_BLOCKED");
  EXPECT_EQ(app_.state<LogState>()->snapshot(), "");
}

}  // namespace
}  // namespace qn
