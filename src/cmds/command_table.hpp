#pragma once
// The 31 commands: their names, whether the dispatcher answers them itself, the arguments
// they read in order, and their bodies.
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmds/arg_readers.hpp"
#include "cmds/reply.hpp"
#include "core/app_handle.hpp"

namespace qn::cmds {

enum class ArgKind { text, flag, small_count, large_count };

struct ArgRule {
  std::string_view key;
  ArgKind kind;
  bool optional;
};

struct Invocation {
  App& app;
  const Args& args;
  const Reply& reply;
};

struct CommandEntry {
  std::string_view name;
  bool sync;
  std::vector<ArgRule> args;
  // Runs after the arguments were checked: for a sync command on the delivering thread, for
  // an async one on its task. Null for a command that this build does not offer yet.
  std::function<void(const Invocation&)> body;
};

const std::vector<CommandEntry>& command_table();

// The first argument failure in the entry's order, as the shell's rejection text.
std::optional<std::string> check_args(const CommandEntry& entry, const Args& args);

}  // namespace qn::cmds
