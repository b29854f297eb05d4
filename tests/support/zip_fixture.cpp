/*
 * Writes zip archives through libzip from in-memory recipes, and builds MSIX-like packages on top
 * of that. write_zip opens the archive, add_entry queues the entries, and the closing call does
 * the actual writing. Every libzip failure after opening goes through fail(), which gives up the
 * archive and throws.
 */
#include "support/zip_fixture.hpp"

#include <zip.h>

#include <stdexcept>

#include <fmt/format.h>

namespace qn::test {
namespace {

[[noreturn]] void fail(zip_t* archive, std::string_view what) {
  // The text belongs to the archive, so it is copied before zip_discard frees it.
  const std::string detail = archive != nullptr ? zip_strerror(archive) : "";
  if (archive != nullptr) zip_discard(archive);
  throw std::runtime_error(fmt::format("zip fixture: {}: {}", what, detail));
}

void add_entry(zip_t* archive, const ZipEntryRecipe& entry) {
  // The final 0 leaves ownership of the bytes with the recipe; libzip only keeps a pointer to
  // them.
  zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
  if (source == nullptr) fail(archive, "buffer source");
  const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // zip_file_add takes over the source only when it succeeds, so after a failure it must be
    // freed here.
    zip_source_free(source);
    fail(archive, "add " + entry.name);
  }
  const auto at = static_cast<zip_uint64_t>(index);
  const zip_int32_t method = entry.method == ZipMethod::store ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
  if (zip_set_file_compression(archive, at, method, 0) != 0) fail(archive, "compression");
  if (!entry.password.empty() && zip_file_set_encryption(archive, at, ZIP_EM_AES_256, entry.password.c_str()) != 0) {
    fail(archive, "encryption");
  }
}

}  // namespace

void write_zip(const std::filesystem::path& path, const std::vector<ZipEntryRecipe>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error(fmt::format("zip fixture: cannot create archive ({})", error));
  // The buffers stay alive until zip_close, which reads them.
  for (const ZipEntryRecipe& entry : entries) add_entry(archive, entry);
  // A failed zip_close leaves the archive open, so fail() can still read its error and discard it.
  if (zip_close(archive) != 0) fail(archive, "close");
}

// The second argument asks about encrypting; support for decrypting is a separate question.
bool zip_encryption_available() { return zip_encryption_method_supported(ZIP_EM_AES_256, 1) != 0; }

// The attributes are inserted as they are, without XML escaping, so the caller supplies
// well-formed text.
std::string manifest_with_identity(std::string_view identity_attributes) {
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<Package xmlns=\"http://schemas.microsoft.com/appx/manifest/foundation/windows10\"\r\n"
      "         xmlns:uap=\"http://schemas.microsoft.com/appx/manifest/uap/windows10\">\r\n"
      "  <Identity {} />\r\n"
      "  <Properties>\r\n"
      "    <DisplayName>Quillon</DisplayName>\r\n"
      "    <PublisherDisplayName>Ostrel</PublisherDisplayName>\r\n"
      "  </Properties>\r\n"
      "</Package>\r\n",
      identity_attributes);
}

void write_msix(const std::filesystem::path& path, std::string_view manifest, ZipMethod method) {
  // The manifest is the second entry, so a reader has to find it by name and not by position. Only
  // the manifest uses the caller's method; the other two entries are always deflated.
  write_zip(path, {
                      ZipEntryRecipe{"Assets/Logo.png", std::string(512, '\x42'), ZipMethod::deflate, ""},
                      ZipEntryRecipe{"AppxManifest.xml", std::string(manifest), method, ""},
                      ZipEntryRecipe{"AppxBlockMap.xml", "<BlockMap/>", ZipMethod::deflate, ""},
                  });
}

}  // namespace qn::test
