#include "msix_digest.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace qn::world {
namespace {

void sort_by_name(std::vector<EntryDigest>& entries) {
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
}

// Large reads: the entries are megabytes each, and every read goes through libzip's layers.
constexpr std::size_t k_read_block = 1 << 20;
// Workers hash the entries side by side (a package's padding entries are 8 MiB each), at most
// eight, so that one check leaves processors to the rest of the machine.
constexpr unsigned k_most_workers = 8;

struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

// One entry as the directory lists it.
struct ListedEntry {
  zip_uint64_t index = 0;
  std::string name;
  std::uint64_t size = 0;
};

struct EntryListing {
  std::vector<ListedEntry> entries;  // the signature entries left out
  int signature_entries = 0;
};

std::expected<zip_stat_t, std::string> stat_entry(zip_t* archive, zip_uint64_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE)) {
    return std::unexpected(fmt::format("cannot read entry {}: {}", index, zip_strerror(archive)));
  }
  return stat;
}

std::expected<EntryListing, std::string> list_entries(zip_t* archive) {
  EntryListing listing;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    auto stat = stat_entry(archive, index);
    if (!stat) return std::unexpected(stat.error());
    if (stat->name == k_signature_entry) {
      ++listing.signature_entries;
      continue;
    }
    listing.entries.push_back({.index = index, .name = stat->name, .size = stat->size});
  }
  return listing;
}

// The content read through libzip, which also checks the entry's CRC.
std::expected<EntryDigest, std::string> digest_entry(zip_t* archive, const ListedEntry& listed, std::vector<char>& buffer) {
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive, listed.index, 0), zip_fclose);
  if (!file) return std::unexpected(fmt::format("cannot open entry {}: {}", listed.name, zip_strerror(archive)));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  std::uint64_t total = 0;
  while (true) {
    const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
    if (n < 0) return std::unexpected(fmt::format("cannot read entry {}: {}", listed.name, zip_file_strerror(file.get())));
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > listed.size) return std::unexpected(fmt::format("entry {} is longer than it says", listed.name));
    EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n));
  }
  if (total != listed.size) return std::unexpected(fmt::format("entry {} is shorter than it says", listed.name));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  EntryDigest entry{.name = listed.name, .size = total, .sha256 = {}};
  for (unsigned int i = 0; i < length; ++i) entry.sha256 += fmt::format("{:02x}", digest[i]);
  return entry;
}

using DigestSlot = std::optional<std::expected<EntryDigest, std::string>>;

// Takes entries off the shared counter until none is left and fills their slots. A worker's
// archive must list each entry as the first listing did: the file may have been replaced
// between the opens.
void digest_share(zip_t* archive, const std::vector<ListedEntry>& entries, std::atomic<std::size_t>& next,
                  std::vector<DigestSlot>& slots) {
  std::vector<char> buffer(k_read_block);
  for (std::size_t i = next++; i < entries.size(); i = next++) {
    const ListedEntry& listed = entries[i];
    auto stat = stat_entry(archive, listed.index);
    if (!stat || stat->name != listed.name || stat->size != listed.size) {
      slots[i] = std::unexpected(fmt::format("entry {} changed while the archive was read", listed.name));
    } else {
      slots[i] = digest_entry(archive, listed, buffer);
    }
  }
}

void digest_share_of_own_archive(const std::filesystem::path& package, const std::vector<ListedEntry>& entries,
                                 std::atomic<std::size_t>& next, std::vector<DigestSlot>& slots) {
  int error = 0;
  std::unique_ptr<zip_t, ZipDiscard> archive(zip_open(package.c_str(), ZIP_RDONLY, &error));
  // Without an archive of its own the worker leaves the entries to the others.
  if (archive) digest_share(archive.get(), entries, next, slots);
}

// Every entry's digest, hashed by the calling thread on `archive` and by up to seven helpers
// on archives of their own (a zip_t reads through one file position and is no thread's to
// share). A helper that cannot start leaves its share to the others.
std::expected<std::vector<EntryDigest>, std::string> digest_entries(zip_t* archive, const std::filesystem::path& package,
                                                                   const std::vector<ListedEntry>& entries) {
  std::vector<DigestSlot> slots(entries.size());
  std::atomic<std::size_t> next{0};
  const unsigned workers = std::min<std::size_t>({k_most_workers, std::max(1u, std::thread::hardware_concurrency()),
                                                   std::max<std::size_t>(1, entries.size())});
  std::vector<std::jthread> helpers;
  for (unsigned i = 1; i < workers; ++i) {
    try {
      helpers.emplace_back([&] { digest_share_of_own_archive(package, entries, next, slots); });
    } catch (const std::system_error&) {
      break;
    }
  }
  digest_share(archive, entries, next, slots);
  helpers.clear();
  std::vector<EntryDigest> digests;
  for (auto& slot : slots) {
    if (!slot) return std::unexpected("the archive could not be read");
    if (!*slot) return std::unexpected(slot->error());
    digests.push_back(std::move(**slot));
  }
  return digests;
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

std::expected<ArchiveDigests, std::string> archive_digests(zip_t* archive, const std::filesystem::path& package) {
  auto listing = list_entries(archive);
  if (!listing) return std::unexpected(listing.error());
  auto entries = digest_entries(archive, package, listing->entries);
  if (!entries) return std::unexpected(entries.error());
  ArchiveDigests result{.entries = std::move(*entries), .signature_entries = listing->signature_entries};
  sort_by_name(result.entries);
  return result;
}

}  // namespace qn::world
