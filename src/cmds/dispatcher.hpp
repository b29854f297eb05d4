#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"

namespace qn::cmds {

// The handler of every command of the web interface. True when the name is one of the 31
// commands (the reply is then sent, now or by the command's task); false for any other name,
// which the shell rejects itself.
bool dispatch_invoke(App& app, std::string command, nlohmann::json args, ReplySink reply);

// The shell's rejection of a name that is not a command.
std::string command_not_found_text(std::string_view command);

}  // namespace qn::cmds
