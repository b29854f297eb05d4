#include "sources/store_records.hpp"

#include <type_traits>

#include <nlohmann/json.hpp>

#include "json/record_reader.hpp"

// The descriptions of the Store records: JSON keys in declaration order, and whether the
// array form of a record must be complete. What a missing key or a null gives follows from
// each member's type (see json_record_reader.hpp): optional members read null as absent,
// the others fail on null and keep their default when the key is missing.

namespace qn::sources {

const JsonRecord<PlatformDep>& json_record(std::type_identity<PlatformDep>) {
  static constexpr JsonField<PlatformDep> fields[] = {
      json_field<&PlatformDep::PlatformName>("PlatformName"),
  };
  static constexpr JsonRecord<PlatformDep> record{"PlatformDep", JsonPositional::leading_fields, fields};
  return record;
}

const JsonRecord<FulfillmentData>& json_record(std::type_identity<FulfillmentData>) {
  static constexpr JsonField<FulfillmentData> fields[] = {
      json_field<&FulfillmentData::WuCategoryId>("WuCategoryId"),
      json_field<&FulfillmentData::PackageFamilyName>("PackageFamilyName"),
  };
  static constexpr JsonRecord<FulfillmentData> record{"FulfillmentData", JsonPositional::leading_fields, fields};
  return record;
}

const JsonRecord<CatalogPackage>& json_record(std::type_identity<CatalogPackage>) {
  static constexpr JsonField<CatalogPackage> fields[] = {
      json_field<&CatalogPackage::PackageFullName>("PackageFullName"),
      json_field<&CatalogPackage::PackageFamilyName>("PackageFamilyName"),
      json_field<&CatalogPackage::PackageFormat>("PackageFormat"),
      json_field<&CatalogPackage::ResourceId>("ResourceId"),
      json_field<&CatalogPackage::IsResourcePackage>("IsResourcePackage"),
      json_field<&CatalogPackage::Architectures>("Architectures"),
      json_field<&CatalogPackage::PlatformDependencies>("PlatformDependencies"),
      json_field<&CatalogPackage::HashAlgorithm>("HashAlgorithm"),
      json_field<&CatalogPackage::Hash>("Hash"),
      json_field<&CatalogPackage::MaxDownloadSizeInBytes>("MaxDownloadSizeInBytes"),
      json_field<&CatalogPackage::Fulfillment>("FulfillmentData"),
  };
  static constexpr JsonRecord<CatalogPackage> record{"CatalogPackage", JsonPositional::every_field, fields};
  return record;
}

const JsonRecord<SkuProperties>& json_record(std::type_identity<SkuProperties>) {
  static constexpr JsonField<SkuProperties> fields[] = {
      json_field<&SkuProperties::Packages>("Packages"),
  };
  static constexpr JsonRecord<SkuProperties> record{"SkuProperties", JsonPositional::leading_fields, fields};
  return record;
}

const JsonRecord<CatalogSku>& json_record(std::type_identity<CatalogSku>) {
  static constexpr JsonField<CatalogSku> fields[] = {
      json_field<&CatalogSku::Properties>("Properties"),
  };
  static constexpr JsonRecord<CatalogSku> record{"CatalogSku", JsonPositional::every_field, fields};
  return record;
}

const JsonRecord<SkuAvailability>& json_record(std::type_identity<SkuAvailability>) {
  static constexpr JsonField<SkuAvailability> fields[] = {
      json_field<&SkuAvailability::Sku>("Sku"),
  };
  static constexpr JsonRecord<SkuAvailability> record{"SkuAvailability", JsonPositional::every_field, fields};
  return record;
}

const JsonRecord<CatalogProduct>& json_record(std::type_identity<CatalogProduct>) {
  static constexpr JsonField<CatalogProduct> fields[] = {
      json_field<&CatalogProduct::ProductId>("ProductId"),
      json_field<&CatalogProduct::DisplaySkuAvailabilities>("DisplaySkuAvailabilities"),
  };
  static constexpr JsonRecord<CatalogProduct> record{"CatalogProduct", JsonPositional::leading_fields, fields};
  return record;
}

const JsonRecord<CatalogRoot>& json_record(std::type_identity<CatalogRoot>) {
  static constexpr JsonField<CatalogRoot> fields[] = {
      json_field<&CatalogRoot::Product>("Product"),
  };
  static constexpr JsonRecord<CatalogRoot> record{"CatalogRoot", JsonPositional::every_field, fields};
  return record;
}

const JsonRecord<SfsContentId>& json_record(std::type_identity<SfsContentId>) {
  static constexpr JsonField<SfsContentId> fields[] = {
      json_field<&SfsContentId::Version>("Version"),
  };
  static constexpr JsonRecord<SfsContentId> record{"SfsContentId", JsonPositional::leading_fields, fields};
  return record;
}

const JsonRecord<SfsSelectResponse>& json_record(std::type_identity<SfsSelectResponse>) {
  static constexpr JsonField<SfsSelectResponse> fields[] = {
      json_field<&SfsSelectResponse::ContentId>("ContentId"),
  };
  static constexpr JsonRecord<SfsSelectResponse> record{"SfsSelectResponse", JsonPositional::every_field, fields};
  return record;
}

const JsonRecord<SfsHashes>& json_record(std::type_identity<SfsHashes>) {
  static constexpr JsonField<SfsHashes> fields[] = {
      json_field<&SfsHashes::Sha256>("Sha256"),
  };
  static constexpr JsonRecord<SfsHashes> record{"SfsHashes", JsonPositional::leading_fields, fields};
  return record;
}

const JsonRecord<SfsFileEntry>& json_record(std::type_identity<SfsFileEntry>) {
  static constexpr JsonField<SfsFileEntry> fields[] = {
      json_field<&SfsFileEntry::FileMoniker>("FileMoniker"),
      json_field<&SfsFileEntry::SizeInBytes>("SizeInBytes"),
      json_field<&SfsFileEntry::Url>("Url"),
      json_field<&SfsFileEntry::Hashes>("Hashes"),
  };
  static constexpr JsonRecord<SfsFileEntry> record{"SfsFileEntry", JsonPositional::leading_fields, fields};
  return record;
}

std::expected<CatalogRoot, std::string> read_catalog_root(std::string_view body) {
  return read_json_document<CatalogRoot>(body);
}

std::expected<SfsSelectResponse, std::string> read_sfs_select_response(std::string_view body) {
  return read_json_document<SfsSelectResponse>(body);
}

std::expected<std::vector<SfsFileEntry>, std::string> read_sfs_file_list(std::string_view body) {
  return read_json_document<std::vector<SfsFileEntry>>(body);
}

}  // namespace qn::sources
