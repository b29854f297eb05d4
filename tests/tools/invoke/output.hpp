#pragma once
// The tool's output: one compact JSON line per reply, event or window request, each written
// whole, whatever thread it comes from.
#include <string_view>

#include <nlohmann/json.hpp>

namespace qn::invoke {

void print_line(const nlohmann::ordered_json& line);

}  // namespace qn::invoke
