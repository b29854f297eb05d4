// The interface's contract: every command's name, kind and arguments, and how each argument
// is read.
#include "cmds/command_table.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace qn::cmds {
namespace {

using nlohmann::json;

// One argument as the contract expects it. Its position in Contract::keys counts too, because the
// arguments are compared index by index.
struct Key {
  const char* name;
  ArgKind kind;
  bool optional;
};

struct Contract {
  const char* name;
  bool sync;
  std::vector<Key> keys;
};

constexpr ArgKind T = ArgKind::text;
constexpr ArgKind F = ArgKind::flag;
constexpr ArgKind S = ArgKind::small_count;
constexpr ArgKind L = ArgKind::large_count;
constexpr bool opt = true;
constexpr bool req = false;

// The expected table is written out by hand and not derived from command_table(), so a changed
// name, kind, optional mark or key order there fails until this copy is changed too. The static is
// built on the first call and shared by the tests.
const std::vector<Contract>& contract() {
  static const std::vector<Contract> table = {
      {"app_info", true, {}},
      {"exit_app", true, {}},
      {"show_window", true, {{"styled", F, opt}}},
      {"set_keep_msix", true, {{"enabled", F, req}}},
      {"set_self_update_check", true, {{"enabled", F, req}}},
      {"take_resume_action", true, {}},
      {"clear_local_msix", true, {}},
      {"discard_package", true, {{"arch", T, opt}}},
      {"set_language", true, {{"language", T, req}}},
      {"pause_download", true, {}},
      {"get_pkg_dir", true, {}},
      {"set_local_msix", true, {{"path", T, req}}},
      {"check_env", false, {{"downloadOnly", F, opt}, {"arch", T, opt}}},
      {"start_download", false, {{"mode", T, opt}, {"arch", T, opt}}},
      {"verify_package", false, {{"arch", T, opt}, {"mode", T, opt}}},
      {"install_package", false,
       {{"forceShutdown", F, opt}, {"allowRepair", F, opt}, {"expectedUpdate", T, opt}, {"firstInstall", F, opt},
        {"machineConfirmed", F, opt}}},
      {"restart_elevated_cmd", false, {{"action", T, req}, {"expectedUpdate", T, opt}, {"firstInstall", F, opt}}},
      {"uninstall_package_cmd", false, {{"removeData", F, req}}},
      {"launch_app", false, {}},
      {"get_last_log", false, {{"currentOnly", F, opt}}},
      {"open_pkg_dir", false, {}},
      {"set_pkg_dir", false, {{"path", T, req}}},
      {"pick_pkg_dir", false, {}},
      {"pick_local_msix", false, {}},
      {"check_update", false, {{"fresh", F, opt}}},
      {"get_auto_update", false, {}},
      {"set_auto_update", false, {{"mode", T, req}, {"days", S, opt}}},
      {"check_self_update", false, {{"manual", F, opt}}},
      {"update_installer", false, {{"version", T, req}}},
      {"open_repo_url", false, {{"target", T, req}}},
      {"tools_action", false, {{"action", T, req}, {"arch", T, opt}, {"value", L, opt}}},
  };
  return table;
}

// Lookup is by exact name, so the order of commands in the table does not matter to these tests. A
// missing name throws, which GoogleTest reports as a failure of the running test.
const CommandEntry& entry_named(std::string_view name) {
  for (const auto& entry : command_table()) {
    if (entry.name == name) return entry;
  }
  throw std::runtime_error("no command " + std::string(name));
}

// Counts use the top of their range, 255 for u8 and UINT64_MAX for u64, so a reader with a
// narrower limit would refuse them. The text "x" serves for arch and mode alike, as only the kind
// is judged.
json good_value(ArgKind kind) {
  switch (kind) {
    case ArgKind::text: return "x";
    case ArgKind::flag: return true;
    case ArgKind::small_count: return 255;
    case ArgKind::large_count: return UINT64_MAX;
  }
  return nullptr;
}

// A value of the wrong kind and the reader's words for it.
std::pair<json, std::string> wrong_value(ArgKind kind) {
  switch (kind) {
    case ArgKind::text: return {5, "invalid type: integer `5`, expected a string"};
    case ArgKind::flag: return {"true", "invalid type: string \"true\", expected a boolean"};
    // 1.0 is refused although it is whole, because a floating point number is the wrong type. The
    // -1 below is an integer but out of range, so its text says invalid value instead of invalid
    // type.
    case ArgKind::small_count: return {1.0, "invalid type: floating point `1.0`, expected u8"};
    case ArgKind::large_count: return {-1, "invalid value: integer `-1`, expected u64"};
  }
  return {};
}

std::string rejection(const Contract& c, const Key& key, std::string_view description) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key.name, c.name, description);
}

TEST(CommandContract, TheTableHoldsTheThirtyOneCommandsWithTheirKindsAndKeysInOrder) {
  // The contract's names are all different, so equal sizes plus each name being found mean that
  // the table holds no extra command.
  ASSERT_EQ(command_table().size(), contract().size());
  for (const auto& c : contract()) {
    const CommandEntry& entry = entry_named(c.name);
    EXPECT_EQ(entry.sync, c.sync) << c.name;
    // The count is asserted, not merely expected, because the loop below indexes entry.args by the
    // contract's length.
    ASSERT_EQ(entry.args.size(), c.keys.size()) << c.name;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ(entry.args[i].key, c.keys[i].name) << c.name;
      EXPECT_EQ(entry.args[i].kind, c.keys[i].kind) << c.name << " " << c.keys[i].name;
      EXPECT_EQ(entry.args[i].optional, c.keys[i].optional) << c.name << " " << c.keys[i].name;
    }
  }
}

TEST(CommandContract, EveryKeyIsReadByItsKindWithTheShellsTexts) {
  for (const auto& c : contract()) {
    const CommandEntry& entry = entry_named(c.name);
    // Optional keys are filled as well, so in the loop below the one spoiled key is the only cause
    // of a refusal.
    json valid = json::object();
    for (const auto& key : c.keys) valid[key.name] = good_value(key.kind);
    EXPECT_EQ(check_args(entry, Args(c.name, valid)), std::nullopt) << c.name << " " << valid.dump();

    for (const auto& key : c.keys) {
      json args = valid;
      auto [bad, words] = wrong_value(key.kind);
      args[key.name] = bad;
      EXPECT_EQ(check_args(entry, Args(c.name, args)), rejection(c, key, words)) << c.name;

      // A snake_case spelling of a camelCase key is some other key: ignored.
      const std::string snake = fmt::format("{}_", key.name);
      // Starts again from the valid set. The near-miss name with its trailing underscore holds a
      // good value and stays in args for both the null and the absent check, so a required key
      // matched loosely would pass and fail the test.
      args = valid;
      args.erase(key.name);
      args[snake] = good_value(key.kind);
      args["extra"] = json::array({1, 2});
      args[key.name] = nullptr;
      const std::optional<std::string> null_result = check_args(entry, Args(c.name, args));
      args.erase(key.name);
      const std::optional<std::string> absent_result = check_args(entry, Args(c.name, args));
      if (key.optional) {
        EXPECT_EQ(null_result, std::nullopt) << c.name << " " << key.name;
        EXPECT_EQ(absent_result, std::nullopt) << c.name << " " << key.name;
      } else {
        // Only text and flag keys are required in the contract; a required count key would need
        // its own expected words here.
        const char* expected = key.kind == ArgKind::text ? "a string" : "a boolean";
        EXPECT_EQ(null_result, rejection(c, key, fmt::format("invalid type: null, expected {}", expected)));
        EXPECT_EQ(absent_result,
                  rejection(c, key, fmt::format("command {} missing required key {}", c.name, key.name)));
      }
    }
  }
}

// Both values are wrong, and forceShutdown is reported although the literal lists machineConfirmed
// first, because it comes first among the command's keys.
TEST(CommandContract, TheFirstFailingKeyInOrderIsTheOneNamed) {
  const CommandEntry& install = entry_named("install_package");
  const json args = {{"machineConfirmed", "no"}, {"forceShutdown", 1}};
  EXPECT_EQ(check_args(install, Args("install_package", args)),
            "invalid args `forceShutdown` for command `install_package`: invalid type: integer `1`, expected a boolean");
  const CommandEntry& tools = entry_named("tools_action");
  // A bytes payload has no keys to look up, so the required action key is refused with a text of
  // its own, not with the one for a missing key.
  EXPECT_EQ(check_args(tools, Args("tools_action", json::binary({1}))),
            "invalid args `action` for command `tools_action`: command tools_action expected a value for key action but "
            "the IPC call used a bytes payload");
}

}  // namespace
}  // namespace qn::cmds
