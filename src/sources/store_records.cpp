#include "sources/store_records.hpp"

#include <type_traits>

#include <nlohmann/json.hpp>

#include "strict_json/record_reader.hpp"

// The descriptions of the Store records: JSON keys in declaration order, and whether the
// array form of a record must be complete. What a missing key or a null gives follows from
// each member's type (see json_record_reader.hpp): optional members read null as absent,
// the others fail on null and keep their default when the key is missing.

namespace qn::sources {

const strict_json::JsonRecord<PlatformDep>& json_record(std::type_identity<PlatformDep>) {
  static constexpr strict_json::JsonField<PlatformDep> fields[] = {
      strict_json::json_field<&PlatformDep::PlatformName>("PlatformName"),
  };
  static constexpr strict_json::JsonRecord<PlatformDep> record{"PlatformDep", strict_json::JsonPositional::leading_fields, fields};
  return record;
}

const strict_json::JsonRecord<FulfillmentData>& json_record(std::type_identity<FulfillmentData>) {
  static constexpr strict_json::JsonField<FulfillmentData> fields[] = {
      strict_json::json_field<&FulfillmentData::WuCategoryId>("WuCategoryId"),
      strict_json::json_field<&FulfillmentData::PackageFamilyName>("PackageFamilyName"),
  };
  static constexpr strict_json::JsonRecord<FulfillmentData> record{"FulfillmentData", strict_json::JsonPositional::leading_fields, fields};
  return record;
}

const strict_json::JsonRecord<CatalogPackage>& json_record(std::type_identity<CatalogPackage>) {
  static constexpr strict_json::JsonField<CatalogPackage> fields[] = {
      strict_json::json_field<&CatalogPackage::PackageFullName>("PackageFullName"),
      strict_json::json_field<&CatalogPackage::PackageFamilyName>("PackageFamilyName"),
      strict_json::json_field<&CatalogPackage::PackageFormat>("PackageFormat"),
      strict_json::json_field<&CatalogPackage::ResourceId>("ResourceId"),
      strict_json::json_field<&CatalogPackage::IsResourcePackage>("IsResourcePackage"),
      strict_json::json_field<&CatalogPackage::Architectures>("Architectures"),
      strict_json::json_field<&CatalogPackage::PlatformDependencies>("PlatformDependencies"),
      strict_json::json_field<&CatalogPackage::HashAlgorithm>("HashAlgorithm"),
      strict_json::json_field<&CatalogPackage::Hash>("Hash"),
      strict_json::json_field<&CatalogPackage::MaxDownloadSizeInBytes>("MaxDownloadSizeInBytes"),
      strict_json::json_field<&CatalogPackage::Fulfillment>("FulfillmentData"),
  };
  static constexpr strict_json::JsonRecord<CatalogPackage> record{"CatalogPackage", strict_json::JsonPositional::every_field, fields};
  return record;
}

const strict_json::JsonRecord<SkuProperties>& json_record(std::type_identity<SkuProperties>) {
  static constexpr strict_json::JsonField<SkuProperties> fields[] = {
      strict_json::json_field<&SkuProperties::Packages>("Packages"),
  };
  static constexpr strict_json::JsonRecord<SkuProperties> record{"SkuProperties", strict_json::JsonPositional::leading_fields, fields};
  return record;
}

const strict_json::JsonRecord<CatalogSku>& json_record(std::type_identity<CatalogSku>) {
  static constexpr strict_json::JsonField<CatalogSku> fields[] = {
      strict_json::json_field<&CatalogSku::Properties>("Properties"),
  };
  static constexpr strict_json::JsonRecord<CatalogSku> record{"CatalogSku", strict_json::JsonPositional::every_field, fields};
  return record;
}

const strict_json::JsonRecord<SkuAvailability>& json_record(std::type_identity<SkuAvailability>) {
  static constexpr strict_json::JsonField<SkuAvailability> fields[] = {
      strict_json::json_field<&SkuAvailability::Sku>("Sku"),
  };
  static constexpr strict_json::JsonRecord<SkuAvailability> record{"SkuAvailability", strict_json::JsonPositional::every_field, fields};
  return record;
}

const strict_json::JsonRecord<CatalogProduct>& json_record(std::type_identity<CatalogProduct>) {
  static constexpr strict_json::JsonField<CatalogProduct> fields[] = {
      strict_json::json_field<&CatalogProduct::ProductId>("ProductId"),
      strict_json::json_field<&CatalogProduct::DisplaySkuAvailabilities>("DisplaySkuAvailabilities"),
  };
  static constexpr strict_json::JsonRecord<CatalogProduct> record{"CatalogProduct", strict_json::JsonPositional::leading_fields, fields};
  return record;
}

const strict_json::JsonRecord<CatalogRoot>& json_record(std::type_identity<CatalogRoot>) {
  static constexpr strict_json::JsonField<CatalogRoot> fields[] = {
      strict_json::json_field<&CatalogRoot::Product>("Product"),
  };
  static constexpr strict_json::JsonRecord<CatalogRoot> record{"CatalogRoot", strict_json::JsonPositional::every_field, fields};
  return record;
}

const strict_json::JsonRecord<SfsContentId>& json_record(std::type_identity<SfsContentId>) {
  static constexpr strict_json::JsonField<SfsContentId> fields[] = {
      strict_json::json_field<&SfsContentId::Version>("Version"),
  };
  static constexpr strict_json::JsonRecord<SfsContentId> record{"SfsContentId", strict_json::JsonPositional::leading_fields, fields};
  return record;
}

const strict_json::JsonRecord<SfsSelectResponse>& json_record(std::type_identity<SfsSelectResponse>) {
  static constexpr strict_json::JsonField<SfsSelectResponse> fields[] = {
      strict_json::json_field<&SfsSelectResponse::ContentId>("ContentId"),
  };
  static constexpr strict_json::JsonRecord<SfsSelectResponse> record{"SfsSelectResponse", strict_json::JsonPositional::every_field, fields};
  return record;
}

const strict_json::JsonRecord<SfsHashes>& json_record(std::type_identity<SfsHashes>) {
  static constexpr strict_json::JsonField<SfsHashes> fields[] = {
      strict_json::json_field<&SfsHashes::Sha256>("Sha256"),
  };
  static constexpr strict_json::JsonRecord<SfsHashes> record{"SfsHashes", strict_json::JsonPositional::leading_fields, fields};
  return record;
}

const strict_json::JsonRecord<SfsFileEntry>& json_record(std::type_identity<SfsFileEntry>) {
  static constexpr strict_json::JsonField<SfsFileEntry> fields[] = {
      strict_json::json_field<&SfsFileEntry::FileMoniker>("FileMoniker"),
      strict_json::json_field<&SfsFileEntry::SizeInBytes>("SizeInBytes"),
      strict_json::json_field<&SfsFileEntry::Url>("Url"),
      strict_json::json_field<&SfsFileEntry::Hashes>("Hashes"),
  };
  static constexpr strict_json::JsonRecord<SfsFileEntry> record{"SfsFileEntry", strict_json::JsonPositional::leading_fields, fields};
  return record;
}

std::expected<CatalogRoot, std::string> read_catalog_root(std::string_view body) {
  return strict_json::read_json_document<CatalogRoot>(body);
}

std::expected<SfsSelectResponse, std::string> read_sfs_select_response(std::string_view body) {
  return strict_json::read_json_document<SfsSelectResponse>(body);
}

std::expected<std::vector<SfsFileEntry>, std::string> read_sfs_file_list(std::string_view body) {
  return strict_json::read_json_document<std::vector<SfsFileEntry>>(body);
}

}  // namespace qn::sources
