#pragma once
// The Identity element of a manifest's XML text, found by a streaming parse that stops at it.
#include <expected>
#include <string_view>

#include "install/manifest_reader.hpp"

namespace qn::install {

enum class IdentityXmlFailure {
  not_found,          // the document ended without an Identity tag
  syntax,             // malformed XML before or in the tag, a duplicate attribute, a DTD
  invalid_attribute   // an Identity attribute with an unresolvable or invalid reference
};

// Nothing after the Identity tag is parsed. A document type declaration is refused before
// its internal subset is read, so no entity a manifest declares is ever expanded.
std::expected<ManifestIdentity, IdentityXmlFailure> parse_manifest_identity(std::string_view text);

}  // namespace qn::install
