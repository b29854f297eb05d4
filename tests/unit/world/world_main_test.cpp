// qn-world and qn-msix-build as the demo and end-to-end tests run them: real child processes.
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "msix_signature.hpp"
#include "network_routes.hpp"
#include "sim_store.hpp"
#include "support/process.hpp"
#include "support/sim_machine.hpp"
#include "support/temp_dir.hpp"
#include "trusted_roots.hpp"

namespace qn::world {
namespace {

using nlohmann::json;

// Follows one child process from start to its own exit. The routes are read from the machine's
// state while it runs, its output only after it has ended, and the two must agree on port and CA
// file.
TEST(QnWorldProcess, PrintsItsPortsRoutesTheMachineAndStopsAfterItsLifetime) {
  test::TempDir dir;
  test::SimMachine machine;
  const json scenario = {{"packages", {{"x64", {{"build", {{"version", "2.4.0.0"}, {"arch", "x64"}}}}}}},
                         {"cdn", {{"x64", {{"package", "x64"}}}}}};
  test::write_file(dir / "scenario.json", scenario.dump());
  test::ProcessRecipe recipe;
  recipe.argv = {QN_WORLD_EXE, "--root", (dir / "root").string(), "--scenario", (dir / "scenario.json").string(),
               "--machine", machine.root().string(), "--lifetime", "3"};
  test::BackgroundProcess world(recipe);

  // The routes appear once the server listens.
  json network;
  // Polls for at most 200 times 50 ms, which is 10 seconds. Until the state can be read, value_or
  // supplies an empty object, so the loop goes on instead of failing.
  for (int i = 0; i < 200 && !network.contains("routes"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    network = qn::platform::sim::read_state(machine.root(), k_network_file).value_or(json::object());
  }
  ASSERT_TRUE(network.contains("routes"));
  const std::string route = network["routes"]["pavik-cdn.ostrel.invalid:443"];

  // The process ends by itself after its 3 seconds of lifetime; the 30 seconds only bound a hang.
  const test::ProcessResult result = world.wait(std::chrono::seconds(30));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // Only the first output line is parsed. With exceptions turned off, bad JSON gives a discarded
  // value, which the next assertion reports together with the full output.
  const json line = json::parse(result.out.substr(0, result.out.find('\n')), nullptr, false);
  ASSERT_TRUE(line.is_object()) << result.out;
  EXPECT_EQ(route, "127.0.0.1:" + std::to_string(line["port"].get<int>()));
  EXPECT_EQ(line["hosts"]["pavik-cdn.ostrel.invalid"], line["port"]);
  EXPECT_EQ(line["ca_file"], network["ca_file"]);
  // Starting the world also registered the root of its package signer on the machine, exactly
  // once.
  EXPECT_EQ(load_trusted_roots(machine.root()).value().size(), 1u);
}

// A scenario that does not parse ends the process with code 2 and puts the parser's message on
// standard error, before any lifetime matters.
TEST(QnWorldProcess, RefusesABadScenarioWithItsReason) {
  test::TempDir dir;
  test::write_file(dir / "scenario.json", R"({"cdn": {"x64": {"package": "nothing"}}})");
  test::ProcessRecipe recipe;
  recipe.argv = {QN_WORLD_EXE, "--root", (dir / "root").string(), "--scenario", (dir / "scenario.json").string()};
  const auto result = test::run_process(recipe);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find("unknown package \"nothing\""), std::string::npos) << result.err;
}

// The root that the tool registers on the machine has to be the one that verifies the package it
// wrote, so the check takes its root from the machine and not from the signer directory.
TEST(QnMsixBuildProcess, BuildsASignedPackageAndRegistersItsRoot) {
  test::TempDir dir;
  test::SimMachine machine;
  test::ProcessRecipe recipe;
  recipe.argv = {QN_MSIX_BUILD_EXE, "--out", (dir / "Quillon-x64.msix").string(), "--version", "3.0.0.0", "--size", "10485760",
               "--signer", (dir / "signer").string(), "--machine", machine.root().string()};
  const auto result = test::run_process(recipe);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // The whole output is parsed at once, so the tool may print nothing but this one JSON value.
  const json line = json::parse(result.out);
  EXPECT_EQ(line["size"], 10485760);
  EXPECT_EQ(line["signed"], true);

  auto roots = load_trusted_roots(machine.root());
  ASSERT_TRUE(roots.has_value()) << roots.error();
  ASSERT_EQ(roots->size(), 1u);
  EXPECT_EQ(check_msix_signature(dir / "Quillon-x64.msix", {roots->front().get()}).status, "Valid");

  // Leaving out both signer and unsigned is refused, so an unsigned package cannot come from a
  // forgotten option. The message names the two choices.
  recipe.argv = {QN_MSIX_BUILD_EXE, "--out", (dir / "other.msix").string(), "--version", "3.0.0.0"};
  const auto refused = test::run_process(recipe);
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.err.find("--signer DIR or --unsigned"), std::string::npos);
}

}  // namespace
}  // namespace qn::world
