/*
 * Looks a command up by name, checks its arguments and runs its body, which answers through the
 * reply. A sync entry runs on the calling thread and an async one in a spawned task, both through
 * run_entry.
 */
#include "cmds/dispatcher.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cmds/async_frame.hpp"
#include "cmds/command_table.hpp"
#include "core/bilingual.hpp"

namespace qn::cmds {
namespace {

constexpr Text k_not_built{"此版本尚不支持该命令", "This command is not available in this build"};

const CommandEntry* find_command(std::string_view name) {
  for (const auto& entry : command_table()) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// Argument check, then the body; shared by both kinds of command.
void run_entry(App& app, const CommandEntry& entry, const nlohmann::json& body, const Reply& reply) {
  const Args args(entry.name, body);
  if (auto failure = check_args(entry, args)) {
    reply.reject_text(std::move(*failure));
    return;
  }
  if (!entry.body) {
    reply.reject(new_cmd_error("NOT_IMPLEMENTED", pick(k_not_built), entry.name));
    return;
  }
  entry.body(Invocation{app, args, reply});
}

}  // namespace

std::string command_not_found_text(std::string_view command) { return fmt::format("Command {} not found", command); }

bool dispatch_invoke(App& app, std::string command, nlohmann::json args, ReplySink sink) {
  const CommandEntry* entry = find_command(command);
  if (entry == nullptr) return false;
  Reply reply(std::move(sink));
  if (entry->sync) {
    // An exception from a sync body would otherwise unwind into the caller, so it is turned into a
    // rejection.
    try {
      run_entry(app, *entry, args, reply);
    } catch (const std::exception& failure) {
      reply.reject(background_task_error(failure.what()));
    }
    return true;
  }
  // The task may outlive this call, so it owns the arguments and a copy of the reply; the entry
  // pointer needs the table to stay in place.
  spawn_command_task([&app, entry, args = std::move(args), reply] { run_entry(app, *entry, args, reply); });
  return true;
}

}  // namespace qn::cmds
