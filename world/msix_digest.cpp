#include "msix_digest.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace qn::world {
namespace {

void sort_by_name(std::vector<EntryDigest>& entries) {
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
}

std::expected<EntryDigest, std::string> digest_entry(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat) {
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive, index, 0), zip_fclose);
  if (!file) return std::unexpected(fmt::format("cannot open entry {}: {}", stat.name, zip_strerror(archive)));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  std::vector<char> buffer(1 << 16);
  std::uint64_t total = 0;
  while (true) {
    const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
    if (n < 0) return std::unexpected(fmt::format("cannot read entry {}: {}", stat.name, zip_file_strerror(file.get())));
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > stat.size) return std::unexpected(fmt::format("entry {} is longer than it says", stat.name));
    EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n));
  }
  if (total != stat.size) return std::unexpected(fmt::format("entry {} is shorter than it says", stat.name));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  EntryDigest entry{.name = stat.name, .size = total, .sha256 = {}};
  for (unsigned int i = 0; i < length; ++i) entry.sha256 += fmt::format("{:02x}", digest[i]);
  return entry;
}

}  // namespace

std::string digest_document(std::vector<EntryDigest> entries) {
  sort_by_name(entries);
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& entry : entries) {
    list.push_back({{"name", entry.name}, {"size", entry.size}, {"sha256", entry.sha256}});
  }
  const nlohmann::ordered_json document = {{"format", k_digest_format}, {"entries", list}};
  return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::expected<std::vector<EntryDigest>, std::string> parse_digest_document(std::string_view text) {
  const auto document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return std::unexpected("the signed document is not JSON");
  if (document.value("format", "") != k_digest_format) return std::unexpected("the signed document has another format");
  const auto list = document.find("entries");
  if (list == document.end() || !list->is_array()) return std::unexpected("the signed document lists no entries");
  std::vector<EntryDigest> entries;
  for (const auto& item : *list) {
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string() || !item.contains("size") ||
        !(item["size"].is_number_unsigned() || (item["size"].is_number_integer() && item["size"].get<std::int64_t>() >= 0)) || !item.contains("sha256") || !item["sha256"].is_string()) {
      return std::unexpected("the signed document has a malformed entry");
    }
    entries.push_back({.name = item["name"].get<std::string>(),
                       .size = item["size"].get<std::uint64_t>(),
                       .sha256 = item["sha256"].get<std::string>()});
  }
  sort_by_name(entries);
  return entries;
}

std::expected<ArchiveDigests, std::string> archive_digests(zip_t* archive) {
  ArchiveDigests result;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
        !(stat.valid & ZIP_STAT_SIZE)) {
      return std::unexpected(fmt::format("cannot read entry {}: {}", i, zip_strerror(archive)));
    }
    if (stat.name == k_signature_entry) {
      ++result.signature_entries;
      continue;
    }
    auto entry = digest_entry(archive, static_cast<zip_uint64_t>(i), stat);
    if (!entry) return std::unexpected(entry.error());
    result.entries.push_back(std::move(*entry));
  }
  sort_by_name(result.entries);
  return result;
}

}  // namespace qn::world
