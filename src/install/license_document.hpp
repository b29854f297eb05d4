#pragma once
// Whether a downloaded text is a plausible offline licence document: well-formed XML whose
// single root element is `License` (any namespace prefix), with no document type.
#include <string_view>

namespace qn::install {

// The document is never turned into a structure: it is read event by event and stored as
// received once it passes.
bool is_license_document(std::string_view bytes);

}  // namespace qn::install
