#include "shell/document_server.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/text_util.hpp"
#include "shell/brotli_stream.hpp"

namespace qn::shell {
namespace {

constexpr std::string_view k_index = "/index.html";

struct TypeByExtension {
  std::string_view extension;
  std::string_view type;
};

constexpr TypeByExtension k_types[] = {
    {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
    {".json", "application/json"}, {".png", "image/png"}, {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"}, {".woff2", "font/woff2"}, {".woff", "font/woff"},
    {".txt", "text/plain; charset=utf-8"},
};

bool is_html(std::string_view path) { return ascii_lower(path).ends_with(".html"); }

std::string_view directive_name(std::string_view directive) { return directive.substr(0, directive.find(' ')); }

ServedDocument plain_answer(int status, std::string_view text) {
  return ServedDocument{status, "text/plain; charset=utf-8", {}, std::string(text)};
}

}  // namespace

std::string request_path_of(std::string_view uri_path) {
  uri_path = uri_path.substr(0, uri_path.find_first_of("?#"));
  if (uri_path.empty() || uri_path == "/") return std::string(k_index);
  return std::string(uri_path);
}

std::string content_type_for(std::string_view path) {
  const std::string lower = ascii_lower(path);
  for (const auto& entry : k_types) {
    if (lower.ends_with(entry.extension)) return std::string(entry.type);
  }
  return "application/octet-stream";
}

std::string complete_policy(const SecurityPolicy& policy, const std::vector<std::string>& hashes) {
  std::string text;
  for (const std::string& directive : policy.directives) {
    if (!text.empty()) text += "; ";
    text += directive;
    const std::string_view name = directive_name(directive);
    const bool exempt = std::ranges::find(policy.exempt_from_hashes, name) != policy.exempt_from_hashes.end();
    if (name != "script-src" || exempt) continue;
    for (const std::string& hash : hashes) text += " '" + hash + "'";
  }
  return text;
}

ServedDocument serve_document(const DocumentTable& table, const SecurityPolicy& policy, std::string_view path) {
  const auto found = std::ranges::find(table.documents, path, &EmbeddedDocument::path);
  if (found == table.documents.end()) return plain_answer(404, "not found");
  auto body = brotli_decompress(found->brotli);
  if (!body) return plain_answer(500, "damaged document");
  ServedDocument served{200, content_type_for(path), {}, std::move(*body)};
  if (is_html(path)) {
    std::vector<std::string> hashes = table.script_hashes;
    if (auto own = table.document_script_hashes.find(found->path); own != table.document_script_hashes.end()) {
      hashes.insert(hashes.end(), own->second.begin(), own->second.end());
    }
    served.headers.emplace_back("Content-Security-Policy", complete_policy(policy, hashes));
  }
  return served;
}

}  // namespace qn::shell
