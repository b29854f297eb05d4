#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "core/app.hpp"

namespace qn::cmds {

// The handler of every command of the web interface.
void dispatch_invoke(App& app, std::string command, nlohmann::json args, ReplySink reply);

}  // namespace qn::cmds
