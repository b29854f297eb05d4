/*
 * Renders three XML parts of a package as strings and touches neither files nor archives. The
 * manifest and the block map splice the caller's values into fixed text, with names and identity
 * fields passing through xml_escape first, while the content types are one constant. Block hashes
 * go in unescaped: they are expected in Base64, whose alphabet holds no character special to XML.
 */
#include "msix_parts.hpp"

#include <fmt/format.h>

namespace qn::world {
namespace {

// Works byte by byte; the bytes of a multi-byte UTF-8 character are all above 0x7F, match no case
// and pass through unchanged. The quotes are escaped because the results land inside quoted
// attributes.
std::string xml_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string windows_path(std::string name) {
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

}  // namespace

// The raw string is a format string: its four placeholders take name, publisher, version and
// architecture in that order, and a literal brace added to the XML would have to be doubled.
std::string manifest_text(const MsixIdentity& identity) {
  return fmt::format(
      R"(<?xml version="1.0" encoding="utf-8"?>
<Package xmlns="http://schemas.microsoft.com/appx/manifest/foundation/windows10"
         xmlns:uap="http://schemas.microsoft.com/appx/manifest/uap/windows10"
         xmlns:rescap="http://schemas.microsoft.com/appx/manifest/foundation/windows10/restrictedcapabilities"
         IgnorableNamespaces="uap rescap">
  <Identity Name="{}" Publisher="{}" Version="{}" ProcessorArchitecture="{}" />
  <Properties>
    <DisplayName>Quillon</DisplayName>
    <PublisherDisplayName>Ostrel</PublisherDisplayName>
    <Logo>Assets\StoreLogo.png</Logo>
  </Properties>
  <Dependencies>
    <TargetDeviceFamily Name="Windows.Desktop" MinVersion="10.0.19041.0" MaxVersionTested="10.0.22621.0" />
  </Dependencies>
  <Resources>
    <Resource Language="en-us" />
  </Resources>
  <Applications>
    <Application Id="App" Executable="Quillon.exe" EntryPoint="Windows.FullTrustApplication">
      <uap:VisualElements DisplayName="Quillon" Description="Quillon" BackgroundColor="transparent"
                          Square150x150Logo="Assets\Square150x150Logo.png" Square44x44Logo="Assets\Square44x44Logo.png" />
    </Application>
  </Applications>
  <Capabilities>
    <rescap:Capability Name="runFullTrust" />
  </Capabilities>
</Package>
)",
      xml_escape(identity.name), xml_escape(identity.publisher), xml_escape(identity.version),
      xml_escape(identity.arch));
}

// Files and blocks keep the order of the vectors. Block order matters because a Block element
// carries no position: a 70000-byte file has two, for 65536 and then 4464 bytes. The hash count is
// not compared with the size, so the caller must supply a matching list.
std::string block_map_text(const std::vector<BlockMapFile>& files) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
      "<BlockMap xmlns=\"http://schemas.microsoft.com/appx/2010/blockmap\" "
      "HashMethod=\"http://www.w3.org/2001/04/xmlenc#sha256\">";
  for (const auto& file : files) {
    out += fmt::format("<File Name=\"{}\" Size=\"{}\" LfhSize=\"{}\">", xml_escape(windows_path(file.name)), file.size,
                       file.local_header_size);
    for (const auto& hash : file.block_hashes) out += fmt::format("<Block Hash=\"{}\"/>", hash);
    out += "</File>";
  }
  out += "</BlockMap>";
  return out;
}

// The text takes no input, so signed and unsigned packages share it. The signature has an Override
// because its extension has no Default entry.
std::string content_types_text() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"bin\" ContentType=\"application/octet-stream\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Default Extension=\"png\" ContentType=\"image/png\"/>"
         "<Default Extension=\"exe\" ContentType=\"application/x-msdownload\"/>"
         "<Override PartName=\"/AppxManifest.xml\" ContentType=\"application/vnd.ms-appx.manifest+xml\"/>"
         "<Override PartName=\"/AppxBlockMap.xml\" ContentType=\"application/vnd.ms-appx.blockmap+xml\"/>"
         "<Override PartName=\"/AppxSignature.p7x\" ContentType=\"application/vnd.ms-appx.signature\"/>"
         "</Types>";
}

}  // namespace qn::world
