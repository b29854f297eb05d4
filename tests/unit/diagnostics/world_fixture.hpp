#pragma once
// The diagnostics fixture with the loopback world serving both architectures from the vendor
// CDN and the Store, so that the source probes never leave 127.0.0.1.
#include <nlohmann/json.hpp>

#include "diagnostics_fixture.hpp"
#include "sources/source_resolution.hpp"
#include "world.hpp"

namespace qn::test {

inline nlohmann::json diagnostics_scenario(nlohmann::json faults = nlohmann::json::array()) {
  using nlohmann::json;
  return {
      {"packages",
       {{"x64", {{"build", {{"version", "2.4.0.0"}, {"arch", "x64"}, {"size", 200000}}}}},
        {"arm64", {{"build", {{"version", "2.4.0.0"}, {"arch", "arm64"}, {"size", 200000}}}}}}},
      {"cdn", {{"x64", {{"package", "x64"}}}, {"arm64", {{"package", "arm64"}}}}},
      {"store",
       {{"catalog",
         {{{"package", "x64"}, {"content_id", "0c5f8f44-3c2b-4f55-9e61-1a2b3c4d5e6f"}},
          {{"package", "arm64"}, {"content_id", "0c5f8f44-3c2b-4f55-9e61-1a2b3c4d5e70"}}}}}},
      {"faults", std::move(faults)},
  };
}

// Every request of the sources gets its connection closed.
inline nlohmann::json offline_faults() {
  return nlohmann::json::array({{{"endpoint", "any"}, {"kind", "close"}}});
}

class DiagnosticsWorldTest : public DiagnosticsTest {
 protected:
  void start_world(nlohmann::json scenario = diagnostics_scenario()) {
    world::World::Options options;
    options.root = m_.root().parent_path() / "world";
    options.scenario = std::move(scenario);
    options.machine = m_.root();
    options.lifetime = std::chrono::seconds(120);
    auto started = world::World::start(std::move(options));
    ASSERT_TRUE(started.has_value()) << started.error();
    world_ = std::move(*started);
    sources::invalidate_arch_caches("x86_64");
    sources::invalidate_arch_caches("aarch64");
  }

  std::unique_ptr<world::World> world_;
};

}  // namespace qn::test
