#include "package_manifest.hpp"

#include <expat.h>
#include <zip.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace winsim::powershell {
namespace {

constexpr zip_uint64_t k_manifest_cap = 1 << 20;

struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct ParserFree {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

using ArchivePtr = std::unique_ptr<zip_t, ZipDiscard>;

std::expected<std::uint64_t, std::string> unpacked_size(zip_t* archive) {
  std::uint64_t total = 0;
  const zip_int64_t entries = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
      return std::unexpected("an entry of the archive cannot be read");
    }
    total += stat.size;
  }
  return total;
}

std::expected<std::string, std::string> read_manifest(zip_t* archive) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive, "AppxManifest.xml", 0, &stat) != 0) return std::unexpected("AppxManifest.xml is missing");
  if (stat.size > k_manifest_cap) return std::unexpected("AppxManifest.xml is too large");
  std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(archive, stat.index, 0));
  if (!file) return std::unexpected("AppxManifest.xml cannot be opened");
  std::string text(stat.size, '\0');
  zip_uint64_t done = 0;
  while (done < stat.size) {
    const zip_int64_t n = zip_fread(file.get(), text.data() + done, stat.size - done);
    if (n <= 0) return std::unexpected("AppxManifest.xml cannot be read");
    done += static_cast<zip_uint64_t>(n);
  }
  return text;
}

struct ManifestScan {
  std::optional<PackageIdentity> identity;
  std::vector<std::string> app_ids;
};

void read_application(ManifestScan& scan, const XML_Char** attributes) {
  for (std::size_t i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
    if (std::string_view(attributes[i]) == "Id") scan.app_ids.emplace_back(attributes[i + 1]);
  }
}

void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& scan = *static_cast<ManifestScan*>(data);
  std::string_view local = name;
  if (auto colon = local.find(':'); colon != std::string_view::npos) local.remove_prefix(colon + 1);
  if (local == "Application") return read_application(scan, attributes);
  if (local != "Identity" || scan.identity) return;
  PackageIdentity identity;
  for (std::size_t i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
    const std::string_view key = attributes[i];
    if (key == "Name") identity.name = attributes[i + 1];
    if (key == "Publisher") identity.publisher = attributes[i + 1];
    if (key == "Version") identity.version = attributes[i + 1];
    if (key == "ProcessorArchitecture") identity.architecture = attributes[i + 1];
  }
  scan.identity = std::move(identity);
}

}  // namespace

std::expected<PackageManifest, std::string> read_package_manifest(const std::filesystem::path& package) {
  int error = 0;
  ArchivePtr archive(zip_open(package.c_str(), ZIP_RDONLY, &error));
  if (!archive) return std::unexpected("the file is not a zip archive");
  auto manifest = read_manifest(archive.get());
  if (!manifest) return std::unexpected(manifest.error());
  auto size = unpacked_size(archive.get());
  if (!size) return std::unexpected(size.error());
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate("UTF-8"));
  if (!parser) return std::unexpected("no XML parser");
  ManifestScan scan;
  XML_SetUserData(parser.get(), &scan);
  XML_SetStartElementHandler(parser.get(), on_start);
  XML_Parse(parser.get(), manifest->data(), static_cast<int>(manifest->size()), XML_TRUE);
  if (!scan.identity) return std::unexpected("the manifest names no Identity");
  if (scan.identity->name.empty() || scan.identity->version.empty() || scan.identity->publisher.empty()) {
    return std::unexpected("the manifest's Identity is incomplete");
  }
  return PackageManifest{.identity = std::move(*scan.identity), .app_ids = std::move(scan.app_ids), .unpacked_size = *size};
}

}  // namespace winsim::powershell
