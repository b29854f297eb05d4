#pragma once
// The documents of the Store stand-ins, made from a served scenario: the display catalogue's
// product, the content service's select answer and its file list. Faults may then change
// members by JSON pointer.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "faults.hpp"
#include "served_state.hpp"

namespace qn::world {

nlohmann::ordered_json catalog_document(const ServedState& state);
// Nothing when the content id is unknown.
std::optional<nlohmann::ordered_json> select_document(const ServedState& state, const std::string& content_id);
// Nothing when the content id or the version is unknown.
std::optional<nlohmann::ordered_json> file_list_document(const ServedState& state, const std::string& content_id,
                                                         const std::string& version);

// Sets and drops members by JSON pointer; a pointer that does not fit the document is skipped.
void apply_json_effects(nlohmann::ordered_json& document, const Effects& effects);

}  // namespace qn::world
