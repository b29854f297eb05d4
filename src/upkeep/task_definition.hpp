#pragma once
// The task definition document that schtasks imports: its text and its UTF-16 file form.
#include <optional>
#include <string>
#include <string_view>

namespace qn::upkeep {

// & < > and " as entities, in that order; the apostrophe stays.
std::string escape_xml_text(std::string_view text);

// <UserId>DOMAIN\USER</UserId>, escaped, when both parts are non-empty text; else empty.
std::string task_user_element(const std::optional<std::string>& domain, const std::optional<std::string>& user);

// The whole document with LF line ends and a final LF.
std::string task_definition_text(std::string_view user_element, std::string_view escaped_command, unsigned days);

// UTF-16 little-endian behind the byte-order mark; characters outside the BMP as surrogate
// pairs. The text is taken as UTF-8, invalid bytes replaced.
std::string encode_utf16le_with_bom(std::string_view utf8);

}  // namespace qn::upkeep
