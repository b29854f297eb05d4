#include "msix_builder.hpp"

#include <openssl/evp.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <random>
#include <system_error>

#include <fmt/format.h>

#include "file_io.hpp"
#include "msix_digest.hpp"
#include "msix_parts.hpp"
#include "msix_signature.hpp"
#include "padding_bytes.hpp"

namespace qn::world {
namespace fs = std::filesystem;
namespace {

constexpr std::uint64_t k_padding_entry_max = 8ull << 20;
constexpr std::uint64_t k_zip_comment_max = 65535;
constexpr int k_size_attempts = 6;
constexpr time_t k_entry_time = 1704067200;  // 2024-01-01, so equal inputs give equal archives

// One payload file: literal bytes, or `padding_size` bytes of the padding stream `seed`.
struct Payload {
  std::string name;
  std::string bytes;
  bool padding = false;
  std::uint64_t padding_size = 0;
  std::uint64_t seed = 0;

  std::uint64_t size() const { return padding ? padding_size : bytes.size(); }
};

struct PayloadFacts {
  std::string sha256;
  std::vector<std::string> block_hashes;
};

std::string base64(const unsigned char* data, size_t length) {
  std::string out(4 * ((length + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(length));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string hex(const unsigned char* data, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) out += fmt::format("{:02x}", data[i]);
  return out;
}

// The whole-file digest and the block hashes in one pass.
PayloadFacts payload_facts(const Payload& payload) {
  PayloadFacts facts;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> whole(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(whole.get(), EVP_sha256(), nullptr);
  std::vector<unsigned char> block(k_block_size);
  for (std::uint64_t at = 0; at < payload.size(); at += k_block_size) {
    const size_t length = static_cast<size_t>(std::min<std::uint64_t>(k_block_size, payload.size() - at));
    const unsigned char* data = block.data();
    if (payload.padding) {
      fill_padding(payload.seed, at, block.data(), length);
    } else {
      data = reinterpret_cast<const unsigned char*>(payload.bytes.data()) + at;
    }
    EVP_DigestUpdate(whole.get(), data, length);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_length = 0;
    EVP_Digest(data, length, digest, &digest_length, EVP_sha256(), nullptr);
    facts.block_hashes.push_back(base64(digest, digest_length));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_length = 0;
  EVP_DigestFinal_ex(whole.get(), digest, &digest_length);
  facts.sha256 = hex(digest, digest_length);
  return facts;
}

// libzip reads padding through this source, so a large package never sits in memory.
struct PaddingSource {
  std::uint64_t seed = 0;
  std::uint64_t size = 0;
  std::uint64_t position = 0;
  zip_error_t error;
};

zip_int64_t padding_callback(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* source = static_cast<PaddingSource*>(user);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      source->position = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const zip_uint64_t n = std::min<zip_uint64_t>(length, source->size - source->position);
      fill_padding(source->seed, source->position, static_cast<unsigned char*>(data), static_cast<size_t>(n));
      source->position += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->size = source->size;
      stat->mtime = k_entry_time;
      stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&source->error);
      delete source;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

std::vector<Payload> payload_of(const MsixRecipe& recipe, std::uint64_t padding_total) {
  std::vector<Payload> payload;
  const std::string manifest =
      recipe.manifest ? *recipe.manifest
                    : manifest_text({.name = recipe.name, .publisher = recipe.publisher, .version = recipe.version, .arch = recipe.arch});
  payload.push_back({.name = "AppxManifest.xml", .bytes = manifest, .padding = false, .padding_size = 0, .seed = 0});
  for (const auto& [name, bytes] : recipe.extra_entries) {
    payload.push_back({.name = name, .bytes = bytes, .padding = false, .padding_size = 0, .seed = 0});
  }
  const std::string seed_text = fmt::format("{}|{}|{}|{}", recipe.name, recipe.version, recipe.arch, recipe.publisher);
  for (std::uint64_t index = 0, left = padding_total; left > 0; ++index) {
    const std::uint64_t size = std::min(left, k_padding_entry_max);
    payload.push_back({.name = fmt::format("Assets/padding-{:04}.bin", index),
                       .bytes = {},
                       .padding = true,
                       .padding_size = size,
                       .seed = padding_seed(fmt::format("{}|{}", seed_text, index))});
    left -= size;
  }
  return payload;
}

struct ArchiveFile {
  std::string name;
  const Payload* payload = nullptr;  // or the literal text below
  std::string text;
};

std::expected<void, std::string> write_zip(const fs::path& path, const std::vector<ArchiveFile>& files,
                                           std::uint64_t comment_length) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const std::string text = fmt::format("cannot create {}: {}", path.string(), zip_error_strerror(&error));
    zip_error_fini(&error);
    return std::unexpected(text);
  }
  auto fail = [&](std::string what) {
    const std::string text = fmt::format("{}: {}", what, zip_strerror(archive));
    zip_discard(archive);
    return std::unexpected(text);
  };
  for (const auto& file : files) {
    zip_source_t* source = nullptr;
    if (file.payload && file.payload->padding) {
      auto* state = new PaddingSource{.seed = file.payload->seed, .size = file.payload->padding_size, .position = 0, .error = {}};
      zip_error_init(&state->error);
      source = zip_source_function(archive, padding_callback, state);
      if (!source) {
        zip_error_fini(&state->error);
        delete state;
      }
    } else {
      const std::string& bytes = file.payload ? file.payload->bytes : file.text;
      source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    }
    if (!source) return fail("cannot make a zip source for " + file.name);
    const zip_int64_t index = zip_file_add(archive, file.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return fail("cannot add " + file.name);
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, at, ZIP_CM_STORE, 0) != 0 || zip_file_set_mtime(archive, at, k_entry_time, 0) != 0) {
      return fail("cannot set up " + file.name);
    }
  }
  const std::string comment(comment_length, ' ');
  if (comment_length > 0 && zip_set_archive_comment(archive, comment.data(), static_cast<zip_uint16_t>(comment_length)) != 0) {
    return fail("cannot set the archive comment");
  }
  if (zip_close(archive) != 0) return fail("cannot write " + path.string());
  return {};
}

// Every entry is stored, so the block map lists plain blocks, and a local header is the fixed
// 30 bytes and the name (libzip adds no extra field for an ASCII name).
std::expected<void, std::string> write_package(const fs::path& path, const MsixRecipe& recipe, const SigningIdentity* signer,
                                               std::uint64_t padding_total, std::uint64_t comment_length) {
  const std::vector<Payload> payload = payload_of(recipe, padding_total);
  std::vector<ArchiveFile> files;
  std::vector<BlockMapFile> block_map;
  std::vector<EntryDigest> digests;
  for (const auto& item : payload) {
    PayloadFacts facts = payload_facts(item);
    files.push_back({.name = item.name, .payload = &item, .text = {}});
    digests.push_back({.name = item.name, .size = item.size(), .sha256 = facts.sha256});
    block_map.push_back({.name = item.name,
                         .size = item.size(),
                         .local_header_size = 30 + item.name.size(),
                         .block_hashes = std::move(facts.block_hashes)});
  }
  for (auto [name, text] : {std::pair{std::string("AppxBlockMap.xml"), block_map_text(block_map)},
                            std::pair{std::string("[Content_Types].xml"), content_types_text()}}) {
    digests.push_back({.name = name, .size = text.size(), .sha256 = sha256_hex(text)});
    files.push_back({.name = name, .payload = nullptr, .text = std::move(text)});
  }
  if (signer) {
    auto p7x = sign_digest_document(digest_document(digests), *signer);
    if (!p7x) return std::unexpected(p7x.error());
    files.push_back({.name = std::string(k_signature_entry), .payload = nullptr, .text = std::move(*p7x)});
  }
  return write_zip(path, files, comment_length);
}

std::expected<std::uint64_t, std::string> written_size(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return std::unexpected("cannot measure " + path.string() + ": " + error.message());
  return size;
}

// Padding adds its own bytes plus headers and block hashes, so the size is reached in a few
// rounds; what is left (less than the largest zip comment) goes into the archive comment.
std::expected<void, std::string> write_package_of_size(const fs::path& path, const MsixRecipe& recipe,
                                                       const SigningIdentity* signer) {
  if (auto written = write_package(path, recipe, signer, 0, 0); !written) return written;
  auto smallest = written_size(path);
  if (!smallest) return std::unexpected(smallest.error());
  if (recipe.size == 0 || recipe.size == *smallest) return {};
  if (recipe.size < *smallest) {
    return std::unexpected(fmt::format("a package of {} bytes is below the smallest archive ({} bytes)", recipe.size, *smallest));
  }
  std::uint64_t padding = recipe.size - *smallest;
  for (int attempt = 0; attempt < k_size_attempts; ++attempt) {
    if (auto written = write_package(path, recipe, signer, padding, 0); !written) return written;
    auto size = written_size(path);
    if (!size) return std::unexpected(size.error());
    if (*size == recipe.size) return {};
    if (attempt >= 2 && *size < recipe.size && recipe.size - *size <= k_zip_comment_max) {
      if (auto written = write_package(path, recipe, signer, padding, recipe.size - *size); !written) return written;
      auto filled = written_size(path);
      if (!filled) return std::unexpected(filled.error());
      if (*filled == recipe.size) return {};
      return std::unexpected(fmt::format("cannot reach {} bytes (got {})", recipe.size, *filled));
    }
    if (*size > recipe.size) {
      const std::uint64_t over = *size - recipe.size + 1024;  // land below, then fill with the comment
      padding = padding > over ? padding - over : 0;
    } else {
      padding += recipe.size - *size;
    }
  }
  return std::unexpected(fmt::format("cannot reach a package size of {} bytes", recipe.size));
}

}  // namespace

std::expected<BuiltMsix, std::string> build_msix(const fs::path& out, const MsixRecipe& recipe, const SigningIdentity* signer) {
  std::error_code error;
  if (!out.parent_path().empty()) fs::create_directories(out.parent_path(), error);
  if (error) return std::unexpected("cannot create " + out.parent_path().string() + ": " + error.message());
  std::random_device seed;
  const fs::path temp = out.parent_path() / fmt::format(".{}.{:08x}.tmp", out.filename().string(), seed());
  auto written = write_package_of_size(temp, recipe, signer);
  if (!written) {
    fs::remove(temp, error);
    return std::unexpected(written.error());
  }
  fs::rename(temp, out, error);
  if (error) {
    fs::remove(temp, error);
    return std::unexpected("cannot rename onto " + out.string() + ": " + error.message());
  }
  auto size = written_size(out);
  if (!size) return std::unexpected(size.error());
  auto digest = sha256_file(out);
  if (!digest) return std::unexpected(digest.error());
  return BuiltMsix{.path = out, .size = *size, .sha256 = *digest};
}

}  // namespace qn::world
