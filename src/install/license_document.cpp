#include "install/license_document.hpp"

#include <expat.h>

#include <limits>
#include <memory>

namespace qn::install {
namespace {

constexpr std::string_view k_root_name = "License";

struct ParserFree {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};
using ParserHandle = std::unique_ptr<XML_ParserStruct, ParserFree>;

struct LicenseScan {
  XML_Parser parser = nullptr;
  std::string_view input;
  int depth = 0;
  bool root_seen = false;
  bool refused = false;
};

LicenseScan& scan_of(void* data) { return *static_cast<LicenseScan*>(data); }

void refuse(LicenseScan& scan) {
  scan.refused = true;
  XML_StopParser(scan.parser, XML_FALSE);
}

// The name after the first colon of a prefixed name.
std::string_view local_name(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Expat reports <x/> as a start and an end; the tag's own bytes tell it apart from <x></x>.
bool is_empty_element_tag(const LicenseScan& scan) {
  const XML_Index start = XML_GetCurrentByteIndex(scan.parser);
  const int count = XML_GetCurrentByteCount(scan.parser);
  if (start < 0 || count < 2) return false;
  const auto end = static_cast<std::size_t>(start) + static_cast<std::size_t>(count);
  return end <= scan.input.size() && scan.input.substr(end - 2, 2) == "/>";
}

void on_start_element(void* data, const XML_Char* name, const XML_Char**) {
  LicenseScan& scan = scan_of(data);
  if (scan.depth > 0) {
    ++scan.depth;
    return;
  }
  if (scan.root_seen || local_name(name) != k_root_name || is_empty_element_tag(scan)) {
    refuse(scan);
    return;
  }
  scan.root_seen = true;
  scan.depth = 1;
}

void on_end_element(void* data, const XML_Char*) {
  LicenseScan& scan = scan_of(data);
  if (scan.depth > 0) --scan.depth;
}

// A licence has no use for a document type; refusing it where it starts means no entity it
// declares is ever expanded.
void on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) { refuse(scan_of(data)); }

}  // namespace

bool is_license_document(std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  // The text is UTF-8 whatever it declares.
  ParserHandle parser(XML_ParserCreate("UTF-8"));
  if (!parser) return false;
  LicenseScan scan{.parser = parser.get(), .input = bytes, .depth = 0, .root_seen = false, .refused = false};
  XML_SetUserData(parser.get(), &scan);
  XML_SetElementHandler(parser.get(), on_start_element, on_end_element);
  XML_SetStartDoctypeDeclHandler(parser.get(), on_doctype);
  const XML_Status status = XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
  if (scan.refused || status != XML_STATUS_OK) return false;
  return scan.root_seen && scan.depth == 0;
}

}  // namespace qn::install
