#pragma once
// The loopback world of an end-to-end test, routed into its simulated machine.
#include <chrono>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/sim_machine.hpp"
#include "world.hpp"

namespace qn::test {

// Null (and the test failed) when the world does not start.
inline std::unique_ptr<world::World> start_e2e_world(const SimMachine& machine, const std::filesystem::path& root,
                                                     nlohmann::json scenario) {
  world::World::Options options;
  options.root = root;
  options.scenario = std::move(scenario);
  options.machine = machine.root();
  options.lifetime = std::chrono::seconds(120);
  auto started = world::World::start(std::move(options));
  if (!started) {
    ADD_FAILURE() << started.error();
    return nullptr;
  }
  return std::move(*started);
}

}  // namespace qn::test
