#pragma once
#include <span>

#include "core/product_config.hpp"
#include "shell/embedded_documents.hpp"

namespace qn::shell {

// The origin the embedded documents are served under.
inline constexpr std::string_view k_app_scheme = "quillon";
inline constexpr std::string_view k_app_origin = "quillon://localhost";

// The generated context: package facts, the configuration with its one hidden window, the
// security policy, the capability of its documents and the embedded documents.
AppContext build_app_context();

// The same from a given document table (tests hand in their own).
AppContext build_app_context_from(std::span<const CompressedDocument> documents);

}  // namespace qn::shell
