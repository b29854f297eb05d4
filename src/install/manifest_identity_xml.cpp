#include "install/manifest_identity_xml.hpp"

#include <expat.h>

#include <limits>
#include <memory>
#include <optional>

namespace qn::install {
namespace {

constexpr std::string_view k_identity_tag = "Identity";

struct ParserFree {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};
using ParserHandle = std::unique_ptr<XML_ParserStruct, ParserFree>;

struct IdentitySearch {
  XML_Parser parser = nullptr;
  std::optional<ManifestIdentity> identity;
  bool refused = false;
  // Where the last token that reached a handler ends: on an error, the text from here to the
  // error is the token that failed.
  XML_Index consumed = 0;
};

IdentitySearch& search_of(void* data) { return *static_cast<IdentitySearch*>(data); }

void note_consumed(IdentitySearch& search) {
  search.consumed = XML_GetCurrentByteIndex(search.parser) + XML_GetCurrentByteCount(search.parser);
}

void stop(IdentitySearch& search) { XML_StopParser(search.parser, XML_FALSE); }

ManifestIdentity identity_from(const XML_Char** attributes) {
  ManifestIdentity identity;
  for (std::size_t i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
    const std::string_view name = attributes[i];
    const char* value = attributes[i + 1];
    if (name == "Name") {
      identity.name = value;
    } else if (name == "Publisher") {
      identity.publisher = value;
    } else if (name == "Version") {
      identity.version = value;
    } else if (name == "ProcessorArchitecture") {
      identity.processor_architecture = value;
    }
  }
  return identity;
}

void on_start_element(void* data, const XML_Char* name, const XML_Char** attributes) {
  IdentitySearch& search = search_of(data);
  note_consumed(search);
  // The qualified name as written: a prefixed "p:Identity" is another element.
  if (std::string_view(name) != k_identity_tag) return;
  try {
    search.identity = identity_from(attributes);
  } catch (...) {
    search.refused = true;
  }
  stop(search);
}

// Every other token (text, end tags, comments, CDATA, processing instructions, the XML
// declaration) passes here unread.
void on_other(void* data, const XML_Char*, int) { note_consumed(search_of(data)); }

// A manifest has no use for a document type. Refusing it where it starts means its internal
// subset is never read, so no entity it declares can be expanded.
void on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  IdentitySearch& search = search_of(data);
  search.refused = true;
  stop(search);
}

void on_entity_declaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                           const XML_Char*, const XML_Char*) {
  IdentitySearch& search = search_of(data);
  search.refused = true;
  stop(search);
}

// Whether the token that failed, which starts where the last reported one ended, is an
// Identity start tag.
bool fails_inside_identity_tag(std::string_view text, XML_Index token_start) {
  if (token_start < 0 || static_cast<std::size_t>(token_start) >= text.size()) return false;
  const std::string_view token = text.substr(static_cast<std::size_t>(token_start));
  if (!token.starts_with('<') || token.substr(1, k_identity_tag.size()) != k_identity_tag) return false;
  if (token.size() == 1 + k_identity_tag.size()) return true;
  const char after = token[1 + k_identity_tag.size()];
  return after == ' ' || after == '\t' || after == '\n' || after == '\r' || after == '/' || after == '>';
}

// Whether the failure is a reference that cannot be resolved: one the parser names as such,
// or a syntax error met inside a reference that is still open ("&amp B", "&#x4G;", "&;").
bool fails_in_a_reference(std::string_view text, XML_Index token_start, XML_Index at, XML_Error code) {
  switch (code) {
    case XML_ERROR_UNDEFINED_ENTITY:
    case XML_ERROR_BAD_CHAR_REF:
    case XML_ERROR_RECURSIVE_ENTITY_REF:
    case XML_ERROR_BINARY_ENTITY_REF:
    case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF:
      return true;
    case XML_ERROR_INVALID_TOKEN:
      break;
    default:
      return false;
  }
  if (at < token_start || static_cast<std::size_t>(at) > text.size()) return false;
  const std::string_view before = text.substr(static_cast<std::size_t>(token_start),
                                              static_cast<std::size_t>(at - token_start));
  const std::size_t ampersand = before.rfind('&');
  if (ampersand == std::string_view::npos) return false;
  return before.find_first_of(";\"'", ampersand + 1) == std::string_view::npos;
}

IdentityXmlFailure classify_failure(const IdentitySearch& search, std::string_view text) {
  if (search.refused) return IdentityXmlFailure::syntax;
  const XML_Error code = XML_GetErrorCode(search.parser);
  // The document ended (or never began) without an element that could be the identity.
  if (code == XML_ERROR_NO_ELEMENTS) return IdentityXmlFailure::not_found;
  if (!fails_inside_identity_tag(text, search.consumed)) return IdentityXmlFailure::syntax;
  return fails_in_a_reference(text, search.consumed, XML_GetCurrentByteIndex(search.parser), code)
             ? IdentityXmlFailure::invalid_attribute
             : IdentityXmlFailure::syntax;
}

}  // namespace

std::expected<ManifestIdentity, IdentityXmlFailure> parse_manifest_identity(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::unexpected(IdentityXmlFailure::syntax);
  }
  // The text is known to be UTF-8; naming the encoding overrides whatever the XML declaration
  // claims. A byte-order mark at the start is skipped by the parser.
  ParserHandle parser(XML_ParserCreate("UTF-8"));
  if (!parser) return std::unexpected(IdentityXmlFailure::syntax);

  IdentitySearch search;
  search.parser = parser.get();
  XML_SetUserData(parser.get(), &search);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetStartElementHandler(parser.get(), on_start_element);
  XML_SetDefaultHandler(parser.get(), on_other);
  XML_SetStartDoctypeDeclHandler(parser.get(), on_doctype);
  XML_SetEntityDeclHandler(parser.get(), on_entity_declaration);

  const XML_Status status = XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE);
  if (search.identity && !search.refused) return std::move(*search.identity);
  if (status == XML_STATUS_OK) return std::unexpected(IdentityXmlFailure::not_found);
  return std::unexpected(classify_failure(search, text));
}

}  // namespace qn::install
