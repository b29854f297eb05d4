/*
 * Checks the decisions around a silent installation: whether the status allows it, what a user
 * update intends, whether a running app matters and how the result is reported. These work on
 * hand-made values. The last test puts a target version against a simulated machine with a
 * provisioned package. The expected messages are in English, so tests that compare them store the
 * language first.
 */
#include "cmds/headless/silent_install.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "core/ui_language.hpp"
#include "support/sim_machine.hpp"

namespace qn::cmds {
namespace {

// Unlike the installed flag alone, the installed version is given separately, so that an installed
// app with an unreadable version can be built.
install::UpdateStatus status(bool installed, std::optional<std::string> installed_version, bool has_update, bool confirmed,
                    std::optional<std::string> latest) {
  install::UpdateStatus s;
  s.installed = installed;
  s.installed_version = std::move(installed_version);
  s.latest_version = std::move(latest);
  s.has_update = has_update;
  s.remote_confirmed = confirmed;
  // Reappears as the hint of the UPDATE_UNCONFIRMED error, which proves that the note is passed
  // on.
  s.note = "the status note";
  return s;
}

// There are three kinds of answer: an error stops the run, an empty optional lets it go on, and a
// version says that this one is already in place.
TEST(CliSilentInstall, ConfirmedUpdateRows) {
  store_ui_language(true);
  const CmdError unconfirmed{"UPDATE_UNCONFIRMED", "Could not confirm an update", "the status note"};
  const CmdError unknown{"REGISTRATION_UNKNOWN", "Could not read the local installation status",
                         "Check Windows deployment components in Diagnostics."};
  struct Case {
    install::UpdateStatus status;
    // The outer layer tells failure from success, the inner one "go on" from "already current".
    Result<std::optional<std::string>> answer;
  };
  const std::vector<Case> cases = {
      {status(true, "1.0.0.0", true, false, "2.0.0.0"), std::unexpected(unconfirmed)},
      {status(true, "1.0.0.0", true, true, std::nullopt), std::unexpected(unconfirmed)},
      {status(true, "1.0.0.0", true, true, "2.0.0.0"), std::nullopt},
      {status(true, "1.0.0.0", false, true, "1.0.0.0"), std::optional<std::string>("1.0.0.0")},
      {status(true, std::nullopt, false, true, "1.0.0.0"), std::unexpected(unknown)},
      // A first installation needs no confirmation of the remote version.
      {status(false, std::nullopt, false, false, std::nullopt), std::nullopt},
  };
  // An update counts as confirmed only with both the flag and a latest version; each of the first
  // two rows lacks one of them.
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(require_confirmed_update(cases[i].status), cases[i].answer) << i;
}

// The plan has two parts: due says whether there is work, and intent says what the installation
// should arrive at.
TEST(CliSilentInstall, UserPlanExpectsTheLatestVersionOnlyForAnInstalledAppWithAnUpdate) {
  auto update = plan_user_update(status(true, "1.0.0.0", true, true, "2.0.0.0"));
  EXPECT_TRUE(update.due);
  EXPECT_EQ(update.intent.kind, install::InstallIntent::Kind::update);
  EXPECT_EQ(update.intent.expected_version, "2.0.0.0");

  auto first = plan_user_update(status(false, std::nullopt, false, true, "2.0.0.0"));
  EXPECT_TRUE(first.due);
  EXPECT_EQ(first.intent.kind, install::InstallIntent::Kind::first_install);

  auto current = plan_user_update(status(true, "2.0.0.0", false, true, "2.0.0.0"));
  EXPECT_FALSE(current.due);
  EXPECT_EQ(current.intent.kind, install::InstallIntent::Kind::none);

  // An update without a version is still due, but there is no version to expect, so the intent
  // stays none.
  auto no_version = plan_user_update(status(true, "1.0.0.0", true, true, std::nullopt));
  EXPECT_TRUE(no_version.due);
  EXPECT_EQ(no_version.intent.kind, install::InstallIntent::Kind::none);
}

// The arguments are scope, forced and due. Forcing switches the check off. The default scope is
// checked even when nothing is due, while user and machine are checked only when something is.
TEST(CliSilentInstall, RunningAppIsLookedForUnlessForcedOrNothingIsDueInAnExplicitScope) {
  EXPECT_TRUE(needs_running_app_check(install::InstallScope::default_scope, false, false));
  EXPECT_FALSE(needs_running_app_check(install::InstallScope::default_scope, true, true));
  EXPECT_FALSE(needs_running_app_check(install::InstallScope::user, false, false));
  EXPECT_TRUE(needs_running_app_check(install::InstallScope::user, false, true));
  EXPECT_TRUE(needs_running_app_check(install::InstallScope::machine, false, true));
  EXPECT_FALSE(needs_running_app_check(install::InstallScope::machine, false, false));
}

// The default scope takes effect as user. "current" replaces both "installed" and "provisioned"
// when nothing changed.
TEST(CliSilentInstall, ResultNamesStatusScopeAndEffectiveScope) {
  struct Case {
    install::InstallScope scope;
    bool nothing_changed;
    std::string text;
  };
  const std::vector<Case> cases = {
      {install::InstallScope::default_scope, false, "installed version=1.2.3.4 scope=default effective_scope=user"},
      {install::InstallScope::user, true, "current version=1.2.3.4 scope=user effective_scope=user"},
      {install::InstallScope::machine, false, "provisioned version=1.2.3.4 scope=machine effective_scope=machine"},
      {install::InstallScope::machine, true, "current version=1.2.3.4 scope=machine effective_scope=machine"},
  };
  for (const auto& c : cases) {
    const CliOutcome outcome = make_install_result(c.scope, "1.2.3.4", c.nothing_changed);
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_EQ(outcome.exit_code, 0);
    // The status is the first word of the text: "provisioned version=..." is cut at the first
    // blank and gives "provisioned".
    EXPECT_EQ(outcome.value["status"], c.text.substr(0, c.text.find(' ')));
    // Guards against extra keys, which the comparison of single values would miss.
    EXPECT_EQ(outcome.value.size(), 4u);
  }
  EXPECT_EQ(make_install_result(install::InstallScope::user, "1.2.3.4", false).value.dump(),
            R"({"effective_scope":"user","scope":"user","status":"installed","version":"1.2.3.4"})");
}

TEST(CliSilentInstall, ProvisionedTargetAgainstTheMachine) {
  test::SimMachine machine;
  machine.enter();
  ::setenv("QNSIM_ELEVATED", "1", 1);
  store_ui_language(true);
  // Neither an absent nor a malformed target asks the machine.
  using Answer = Result<std::optional<std::string>>;
  const Answer proceed = std::optional<std::string>();
  EXPECT_EQ(check_provisioned_target(std::nullopt), proceed);
  EXPECT_EQ(check_provisioned_target("1.2.3"), proceed);
  // The same question is asked before and after provisioning, so the changed answer further down
  // comes from the package alone.
  EXPECT_EQ(check_provisioned_target("1.2.3.4"), proceed);

  machine.winsim({"appx-provision", "Ostrel.Pavik_1.2.3.4_x64__7h3mwtk5r9fe1"});
  EXPECT_EQ(check_provisioned_target("1.2.3.4"), Answer(std::optional<std::string>("1.2.3.4")));
  EXPECT_EQ(check_provisioned_target("1.2.4.0"), proceed);
  auto older = check_provisioned_target("1.2.0.0");
  ASSERT_FALSE(older);
  EXPECT_EQ(older.error().code, "0x80073D06");
}

}  // namespace
}  // namespace qn::cmds
