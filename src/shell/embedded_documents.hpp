#pragma once
// The interface's build as the executable carries it: each document one brotli stream, made
// at build time from ui/ (see embed/embed_documents_main.cpp).
#include <span>
#include <string_view>

namespace qn::shell {

struct CompressedDocument {
  std::string_view path;
  std::string_view brotli;
};

std::span<const CompressedDocument> embedded_documents();

}  // namespace qn::shell
