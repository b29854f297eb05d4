/*
 * Runs a command body directly, without table lookup or argument check, and turns its callback
 * answer into a return value, or into a test failure with an empty Answer after twenty seconds.
 */
#pragma once
// One command body run with its arguments, and its one answer awaited within a bound.
#include <chrono>
#include <future>
#include <memory>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmds/arg_readers.hpp"
#include "cmds/command_table.hpp"
#include "cmds/reply.hpp"
#include "core/app_handle.hpp"

namespace qn::test {

struct Answer {
  bool ok = false;
  nlohmann::ordered_json value;
};

inline Answer run_command(App& app, void (*body)(const cmds::Invocation&), std::string_view name,
                          const nlohmann::json& args = nlohmann::json::object()) {
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  // The callback shares ownership of the promise, so an answer that comes after the timed-out
  // return still has a live promise to set.
  cmds::Reply reply([promise](bool ok, nlohmann::ordered_json value) { promise->set_value(Answer{ok, std::move(value)}); });
  const cmds::Args reader(name, args);
  body(cmds::Invocation{app, reader, reply});
  if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << name << " never answered";
    return {};
  }
  return future.get();
}

}  // namespace qn::test
