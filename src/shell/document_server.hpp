#pragma once
// What the app's origin answers for a path: the embedded document, decompressed, with its
// content type, and for an HTML document the security policy completed with the script hashes.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/product_config.hpp"

namespace qn::shell {

struct ServedDocument {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The path part of a request URI of the app's origin ("/" stands for /index.html); a query or
// fragment is not part of it.
std::string request_path_of(std::string_view uri_path);

// 200 with the document, 404 for a path that is not in the table, 500 when a stored stream is
// broken (the build is damaged; nothing half-decoded is ever served).
ServedDocument serve_document(const DocumentTable& table, const SecurityPolicy& policy, std::string_view path);

std::string content_type_for(std::string_view path);

// The policy's directives joined by "; ", each non-exempt "script-src" followed by the hashes.
std::string complete_policy(const SecurityPolicy& policy, const std::vector<std::string>& hashes);

}  // namespace qn::shell
