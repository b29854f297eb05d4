#pragma once
// Small MSIX-shaped archives built in code for tests: a zip with an AppxManifest.xml and
// whatever other entries a case needs.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qn::test {

enum class ZipMethod { store, deflate };

struct ZipEntryRecipe {
  std::string name;
  std::string data;
  ZipMethod method = ZipMethod::deflate;
  std::string password;  // non-empty: the entry is encrypted with AES-256
};

// Writes a new archive with the entries in order; throws std::runtime_error on failure.
void write_zip(const std::filesystem::path& path, const std::vector<ZipEntryRecipe>& entries);

// Whether this libzip can write encrypted entries.
bool zip_encryption_available();

// A manifest in the shape Windows packages carry, with the given attributes on Identity,
// e.g. R"(Name="Ostrel.Pavik" Version="1.2.3.4")".
std::string manifest_with_identity(std::string_view identity_attributes);

// A package whose manifest has that identity, beside a little payload.
void write_msix(const std::filesystem::path& path, std::string_view manifest,
                ZipMethod method = ZipMethod::deflate);

}  // namespace qn::test
