#include "cmds/dispatcher.hpp"

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/cmd_error.hpp"

namespace qn::cmds {

void dispatch_invoke(App&, std::string command, nlohmann::json, ReplySink reply) {
  constexpr Text k_not_built{"此版本尚不支持该命令", "This command is not available in this build"};
  reply(false, cmd_error_to_json(new_cmd_error("NOT_IMPLEMENTED", pick(k_not_built), command)));
}

}  // namespace qn::cmds
