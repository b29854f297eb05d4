#include "install/manifest_reader.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ui_language.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_fixture.hpp"

namespace qn {

// Failures print as their three texts.
static void PrintTo(const CmdError& error, std::ostream* out) {
  *out << '[' << error.code << "] " << error.message << " / " << error.hint;
}

namespace {

using test::ZipEntryRecipe;
using test::ZipMethod;

constexpr std::string_view k_full_identity =
    R"(Name="Ostrel.Pavik" Publisher="CN=Ostrel Software, O=Ostrel, C=US" Version="3.2.1.0" ProcessorArchitecture="x64")";

// The English texts of each failure; the Chinese ones are checked once, in their own test.
struct Failure {
  std::string_view code;
  std::string_view message;
  std::string_view hint;
};

constexpr Failure k_bad_archive{"BAD_PACKAGE", "Invalid MSIX archive format",
                                "File is not a valid MSIX archive. Please check the file or re-download."};
constexpr Failure k_missing_manifest{"BAD_PACKAGE", "AppxManifest.xml missing in package",
                                     "Package archive is incomplete. Please obtain an intact official MSIX."};
constexpr Failure k_unreadable{"BAD_PACKAGE", "Failed to read AppxManifest.xml", "Please re-download the package."};
constexpr Failure k_too_large{"BAD_MANIFEST", "Abnormal manifest size", "Please discard and re-download."};
constexpr Failure k_no_identity{"BAD_MANIFEST", "Package Identity not found in manifest",
                                "Please re-download the package."};
constexpr Failure k_unparsable{"BAD_MANIFEST", "Failed to parse manifest XML", "Please re-download the package."};
constexpr Failure k_bad_attribute{"BAD_MANIFEST", "Invalid manifest attribute", "Identity"};
constexpr Failure k_bad_version{"BAD_MANIFEST", "Invalid package version in manifest",
                                "Check the selected package or download it again."};
constexpr Failure k_not_regular{"BAD_PATH", "Package path is not a regular file", "Choose a regular MSIX file."};

void expect_failure(const Result<install::ManifestIdentity>& read, const Failure& expected, std::string_view label = "") {
  ASSERT_FALSE(read.has_value()) << label << ": read " << read->name;
  EXPECT_EQ(read.error(), (CmdError{std::string(expected.code), std::string(expected.message),
                                    std::string(expected.hint)}))
      << label;
}

class ManifestReader : public ::testing::Test {
 protected:
  void SetUp() override { store_ui_language(true); }

  std::filesystem::path package_path() const { return dir_ / "Quillon_x64.msix"; }

  Result<install::ManifestIdentity> read_package_with_manifest(std::string_view manifest, ZipMethod method = ZipMethod::deflate) {
    test::write_msix(package_path(), manifest, method);
    return install::read_msix_manifest(package_path());
  }

  Result<install::ManifestIdentity> read_identity(std::string_view attributes) {
    return read_package_with_manifest(test::manifest_with_identity(attributes));
  }

  // Replaces the first occurrence of `from` in the package file's bytes.
  void patch_package(std::string_view from, std::string_view to) const {
    std::string bytes = test::read_file(package_path());
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(from.size(), to.size());
    bytes.replace(at, from.size(), to);
    test::write_file(package_path(), bytes);
  }

  test::TempDir dir_;
};

TEST_F(ManifestReader, ReadsTheIdentityAttributes) {
  for (const ZipMethod method : {ZipMethod::store, ZipMethod::deflate}) {
    auto read = read_package_with_manifest(test::manifest_with_identity(k_full_identity), method);
    ASSERT_TRUE(read.has_value()) << read.error().message;
    EXPECT_EQ(*read, (install::ManifestIdentity{"Ostrel.Pavik", "CN=Ostrel Software, O=Ostrel, C=US", "3.2.1.0", "x64"}));
  }
}

TEST_F(ManifestReader, LeavesJudgingTheIdentityToVerification) {
  // A foreign name, another architecture and missing members come back as they are.
  auto read = read_identity(R"(Name="Someone.Else" Version="1.0.0.0" ProcessorArchitecture="x86" Other="ignored")");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(*read, (install::ManifestIdentity{"Someone.Else", "", "1.0.0.0", "x86"}));

  read = read_identity(R"(Version="0.0.0.0" ProcessorArchitecture="neutral" name="lower-case is another attribute")");
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(*read, (install::ManifestIdentity{"", "", "0.0.0.0", "neutral"}));
}

TEST_F(ManifestReader, ReadsThroughALinkToAPackage) {
  test::write_msix(package_path(), test::manifest_with_identity(k_full_identity));
  const auto link = dir_ / "link.msix";
  std::filesystem::create_symlink(package_path(), link);
  auto read = install::read_msix_manifest(link);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(read->name, "Ostrel.Pavik");
}

TEST_F(ManifestReader, FilesThatCannotBeOpenedGiveTheSystemsText) {
  auto missing = install::read_msix_manifest(dir_ / "absent.msix");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(),
            (CmdError{"IO_ERROR", "Unable to open package file", "No such file or directory (os error 2)"}));

  std::filesystem::create_directory(dir_ / "folder.msix");
  auto folder = install::read_msix_manifest(dir_ / "folder.msix");
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error(), (CmdError{"IO_ERROR", "Unable to open package file", "Is a directory (os error 21)"}));
}

TEST_F(ManifestReader, RefusesPipesSocketsAndDevicesWithoutOpeningThem) {
  // Opening a FIFO for reading would wait for a writer forever.
  const auto fifo = dir_ / "pipe.msix";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  expect_failure(install::read_msix_manifest(fifo), k_not_regular, "fifo");

  const auto socket_path = dir_ / "socket.msix";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.string().size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  expect_failure(install::read_msix_manifest(socket_path), k_not_regular, "socket");
  ::close(listener);

  expect_failure(install::read_msix_manifest("/dev/null"), k_not_regular, "device");

  const auto link_to_fifo = dir_ / "link-to-pipe.msix";
  std::filesystem::create_symlink(fifo, link_to_fifo);
  expect_failure(install::read_msix_manifest(link_to_fifo), k_not_regular, "link to a fifo");
}

TEST_F(ManifestReader, FilesThatAreNoZipArchives) {
  struct Case {
    std::string label;
    std::string bytes;
  };
  test::write_msix(package_path(), test::manifest_with_identity(k_full_identity));
  const std::string valid = test::read_file(package_path());
  const std::vector<Case> cases = {
      {"plain text", "This is not an archive.\n"},
      {"empty file", ""},
      {"end record cut off", valid.substr(0, valid.size() - 10)},
      {"central directory cut off", valid.substr(0, valid.rfind("PK\x01\x02", std::string::npos, 4))},
  };
  for (const Case& c : cases) {
    test::write_file(package_path(), c.bytes);
    expect_failure(install::read_msix_manifest(package_path()), k_bad_archive, c.label);
  }
}

TEST_F(ManifestReader, ManifestMustBeTheExactRootEntry) {
  const std::string manifest = test::manifest_with_identity(k_full_identity);
  const std::vector<std::vector<ZipEntryRecipe>> archives = {
      {{"AppxBlockMap.xml", "<BlockMap/>", ZipMethod::deflate, ""}},
      {{"appxmanifest.xml", manifest, ZipMethod::deflate, ""}},
      {{"APPXMANIFEST.XML", manifest, ZipMethod::deflate, ""}},
      {{"Package/AppxManifest.xml", manifest, ZipMethod::deflate, ""}},
      {{"/AppxManifest.xml", manifest, ZipMethod::deflate, ""}},
      {{"AppxManifest.xml ", manifest, ZipMethod::deflate, ""}},
  };
  for (const auto& entries : archives) {
    test::write_zip(package_path(), entries);
    expect_failure(install::read_msix_manifest(package_path()), k_missing_manifest, entries.front().name);
  }
}

TEST_F(ManifestReader, AnEncryptedManifestCountsAsMissing) {
  if (!test::zip_encryption_available()) GTEST_SKIP() << "this libzip cannot write encrypted entries";
  test::write_zip(package_path(),
                  {{"AppxManifest.xml", test::manifest_with_identity(k_full_identity), ZipMethod::deflate, "secret"}});
  expect_failure(install::read_msix_manifest(package_path()), k_missing_manifest);
}

TEST_F(ManifestReader, AManifestWhoseLocalHeaderCannotBeReachedCountsAsMissing) {
  test::write_zip(package_path(), {{"AppxManifest.xml", test::manifest_with_identity(k_full_identity),
                                    ZipMethod::deflate, ""}});
  std::string bytes = test::read_file(package_path());
  const std::size_t central = bytes.rfind("PK\x01\x02", std::string::npos, 4);
  ASSERT_NE(central, std::string::npos);
  // The central directory's pointer to the local header now leads past the end of the file.
  bytes.replace(central + 42, 4, "\x00\x00\x00\x70", 4);
  test::write_file(package_path(), bytes);
  expect_failure(install::read_msix_manifest(package_path()), k_missing_manifest);
}

TEST_F(ManifestReader, ACorruptedManifestFailsItsIntegrityCheck) {
  // A stored entry with one byte of its data changed: the central directory's CRC no longer
  // matches what is read.
  auto read = read_package_with_manifest(test::manifest_with_identity(k_full_identity), ZipMethod::store);
  ASSERT_TRUE(read.has_value());
  patch_package("PublisherDisplayName>Ostrel<", "PublisherDisplayName>Ostrex<");
  expect_failure(install::read_msix_manifest(package_path()), k_unreadable, "stored entry with a changed byte");
}

TEST_F(ManifestReader, ADeflatedManifestWithAWrongChecksumFails) {
  test::write_zip(package_path(), {{"AppxManifest.xml", test::manifest_with_identity(k_full_identity),
                                    ZipMethod::deflate, ""}});
  std::string bytes = test::read_file(package_path());
  const std::size_t central = bytes.rfind("PK\x01\x02", std::string::npos, 4);
  ASSERT_NE(central, std::string::npos);
  bytes[central + 16] = static_cast<char>(bytes[central + 16] ^ 0x5A);  // the entry's CRC-32
  test::write_file(package_path(), bytes);
  expect_failure(install::read_msix_manifest(package_path()), k_unreadable);
}

TEST_F(ManifestReader, AManifestThatIsNoUtf8FailsToRead) {
  std::string utf16 = "\xFF\xFE";
  for (const char c : test::manifest_with_identity(k_full_identity)) {
    utf16 += c;
    utf16 += '\0';
  }
  expect_failure(read_package_with_manifest(utf16), k_unreadable, "UTF-16");
  expect_failure(read_identity("Name=\"Ostrel.Pavik\xC0\xAF\" Version=\"1.0.0.0\""), k_unreadable, "overlong form");
}

TEST_F(ManifestReader, SizeLimitIsOneMebibyte) {
  const std::string base = test::manifest_with_identity(k_full_identity);
  // Padding inside a trailing comment keeps the document well-formed at any size.
  const auto manifest_of_size = [&](std::size_t size, char filler) {
    std::string text = base + "<!--";
    text.append(size - text.size() - 3, filler);
    return text + "-->";
  };
  auto exact = read_package_with_manifest(manifest_of_size(install::k_manifest_size_limit, 'x'));
  ASSERT_TRUE(exact.has_value()) << exact.error().message;
  EXPECT_EQ(exact->version, "3.2.1.0");

  expect_failure(read_package_with_manifest(manifest_of_size(install::k_manifest_size_limit + 1, 'x')), k_too_large, "+1");
  expect_failure(read_package_with_manifest(manifest_of_size(3 * install::k_manifest_size_limit, 'x')), k_too_large, "3 MiB");

  // A cut through a three-byte character fails the text check before the size check.
  std::string split = base + "<!--";
  while (split.size() < install::k_manifest_size_limit) split += "中";
  split += "-->";
  ASSERT_NE((install::k_manifest_size_limit + 1 - base.size() - 4) % 3, 0U);
  expect_failure(read_package_with_manifest(split), k_unreadable, "cut inside a character");
}

TEST_F(ManifestReader, AByteOrderMarkIsSkipped) {
  auto read = read_package_with_manifest("\xEF\xBB\xBF" + test::manifest_with_identity(k_full_identity));
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(read->publisher, "CN=Ostrel Software, O=Ostrel, C=US");
}

TEST_F(ManifestReader, FindsTheFirstIdentityTagAnywhere) {
  struct Case {
    std::string label;
    std::string manifest;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"inside another element", R"(<Root><Other><Identity Name="Nested" Version="1.0.0.0"/></Other></Root>)",
       "Nested"},
      {"start tag with content", R"(<Package><Identity Name="Open" Version="1.0.0.0">text</Identity></Package>)",
       "Open"},
      {"first of two", R"(<Package><Identity Name="First" Version="1.0.0.0"/><Identity Name="Second"/></Package>)",
       "First"},
      {"after a prefixed one",
       R"(<Package xmlns:p="urn:p"><p:Identity Name="Prefixed"/><Identity Name="Plain" Version="1.0.0.0"/></Package>)",
       "Plain"},
      {"comments, CDATA and instructions are skipped",
       "<?xml version=\"1.0\"?><!-- <Identity Name=\"Comment\"/> --><?pi <Identity Name=\"Pi\"/>?>"
       "<Package><![CDATA[<Identity Name=\"Cdata\"/>]]><Identity Name=\"Real\" Version=\"1.0.0.0\"/></Package>",
       "Real"},
      {"the declared encoding does not matter",
       R"(<?xml version="1.0" encoding="UTF-16"?><Package><Identity Name="Declared" Version="1.0.0.0"/></Package>)",
       "Declared"},
      {"nothing after the tag is parsed",
       R"(<Package><Identity Name="Early" Version="1.0.0.0"/></Wrong><<<&undefined;)", "Early"},
  };
  for (const Case& c : cases) {
    auto read = read_package_with_manifest(c.manifest);
    ASSERT_TRUE(read.has_value()) << c.label << ": " << read.error().message;
    EXPECT_EQ(read->name, c.name) << c.label;
  }
}

TEST_F(ManifestReader, XmlFailures) {
  struct Case {
    std::string label;
    std::string manifest;
    Failure failure;
  };
  const std::vector<Case> cases = {
      {"no identity", R"(<Package><Properties/></Package>)", k_no_identity},
      {"only a prefixed identity",
       R"(<Package xmlns:p="urn:p"><p:Identity Name="Ostrel.Pavik" Version="1.0.0.0"/></Package>)", k_no_identity},
      {"empty manifest", "", k_no_identity},
      {"only a declaration", R"(<?xml version="1.0"?>)", k_no_identity},
      {"document ends before the identity", R"(<Package><Properties>)", k_no_identity},
      {"end tag does not match", R"(<Package><Properties></Package><Identity Version="1.0.0.0"/>)", k_unparsable},
      {"broken tag before the identity", R"(<Package><Prop erties=></Prop><Identity Version="1.0.0.0"/>)",
       k_unparsable},
      {"undefined entity in text before the identity",
       R"(<Package><Description>&nbsp;</Description><Identity Version="1.0.0.0"/></Package>)", k_unparsable},
      {"duplicate attribute", R"(<Package><Identity Name="A" Name="B" Version="1.0.0.0"/></Package>)", k_unparsable},
      {"attribute without a value", R"(<Package><Identity Name Version="1.0.0.0"/></Package>)", k_unparsable},
      {"unquoted attribute", R"(<Package><Identity Name=A Version="1.0.0.0"/></Package>)", k_unparsable},
      {"less-than in a value", R"(<Package><Identity Name="a<b" Version="1.0.0.0"/></Package>)", k_unparsable},
      {"undeclared entity", R"(<Package><Identity Publisher="CN=&ostrel;" Version="1.0.0.0"/></Package>)",
       k_bad_attribute},
      {"undeclared entity in another attribute",
       R"(<Package><Identity Version="1.0.0.0" Extra="&x;"/></Package>)", k_bad_attribute},
      {"unterminated reference", R"(<Package><Identity Publisher="CN=A &amp B" Version="1.0.0.0"/></Package>)",
       k_bad_attribute},
      {"empty reference", R"(<Package><Identity Publisher="&;" Version="1.0.0.0"/></Package>)", k_bad_attribute},
      {"reference to no character", R"(<Package><Identity Publisher="&#0;" Version="1.0.0.0"/></Package>)",
       k_bad_attribute},
      {"reference to a surrogate", R"(<Package><Identity Publisher="&#xD800;" Version="1.0.0.0"/></Package>)",
       k_bad_attribute},
      {"reference with a bad digit", R"(<Package><Identity Publisher="&#x4G;" Version="1.0.0.0"/></Package>)",
       k_bad_attribute},
      {"no version", R"(<Package><Identity Name="Ostrel.Pavik"/></Package>)", k_bad_version},
      {"three parts", R"(<Package><Identity Version="1.2.3"/></Package>)", k_bad_version},
      {"part above 65535", R"(<Package><Identity Version="1.2.3.65536"/></Package>)", k_bad_version},
      {"blank around the version", R"(<Package><Identity Version=" 1.2.3.4"/></Package>)", k_bad_version},
      {"version on another element only", R"(<Package Version="1.2.3.4"><Identity Name="x"/></Package>)",
       k_bad_version},
  };
  for (const Case& c : cases) expect_failure(read_package_with_manifest(c.manifest), c.failure, c.label);
}

TEST_F(ManifestReader, AttributeValuesAreNormalisedAndResolved) {
  struct Case {
    std::string label;
    std::string publisher_attribute;
    std::string publisher;
  };
  const std::vector<Case> cases = {
      {"line feed", "Publisher=\"CN=Ostrel,\nO=Ostrel\"", "CN=Ostrel, O=Ostrel"},
      {"tab, carriage return and CR LF", "Publisher=\"a\tb\rc\r\nd\"", "a b c d"},
      {"predefined entities", R"(Publisher="&lt;&gt;&amp;&apos;&quot;")", "<>&'\""},
      {"character references", R"(Publisher="&#65;&#x42;&#x4e2d;&#10;")", "AB中\n"},
      {"single quotes", "Publisher='CN=\"Quoted\"'", "CN=\"Quoted\""},
      {"kept as written", R"(Publisher="  CN=Ostrel  ")", "  CN=Ostrel  "},
  };
  for (const Case& c : cases) {
    auto read = read_identity(c.publisher_attribute + R"( Version="1.0.0.0")");
    ASSERT_TRUE(read.has_value()) << c.label << ": " << read.error().message;
    EXPECT_EQ(read->publisher, c.publisher) << c.label;
  }
}

TEST_F(ManifestReader, DocumentTypesAreRefusedAndEntitiesNeverExpand) {
  // Expanded, the last entity would be 10^9 copies of "lol".
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE Package [\n  <!ENTITY lol0 \"lol\">\n";
  for (int level = 1; level <= 9; ++level) {
    laughs += "  <!ENTITY lol" + std::to_string(level) + " \"";
    for (int copy = 0; copy < 10; ++copy) laughs += "&lol" + std::to_string(level - 1) + ";";
    laughs += "\">\n";
  }
  laughs += "]>\n<Package><Identity Name=\"&lol9;\" Publisher=\"&lol9;\" Version=\"1.0.0.0\"/></Package>";

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"billion laughs", laughs},
      {"internal entity",
       "<!DOCTYPE Package [<!ENTITY pub \"CN=Someone Else\">]><Package><Identity Publisher=\"&pub;\" "
       "Version=\"1.0.0.0\"/></Package>"},
      {"external entity",
       "<!DOCTYPE Package [<!ENTITY ext SYSTEM \"file:///etc/hostname\">]><Package><Identity Name=\"x\" "
       "Version=\"1.0.0.0\">&ext;</Identity></Package>"},
      {"external subset", "<!DOCTYPE Package SYSTEM \"package.dtd\"><Package><Identity Version=\"1.0.0.0\"/></Package>"},
      {"bare document type", "<!DOCTYPE Package><Package><Identity Version=\"1.0.0.0\"/></Package>"},
  };
  for (const auto& [label, manifest] : cases) expect_failure(read_package_with_manifest(manifest), k_unparsable, label);
}

TEST_F(ManifestReader, FailuresSpeakChinese) {
  store_ui_language(false);
  struct Case {
    std::string manifest;
    CmdError error;
  };
  const std::vector<Case> cases = {
      {R"(<Package/>)", {"BAD_MANIFEST", "清单中未找到包身份", "请重新下载安装包。"}},
      {R"(<Package></Other><Identity/>)", {"BAD_MANIFEST", "清单解析失败", "请重新下载安装包。"}},
      {R"(<Identity Name="&x;"/>)", {"BAD_MANIFEST", "清单属性无效", "Identity"}},
      {R"(<Identity Version="1.2.3.4.5"/>)", {"BAD_MANIFEST", "清单中的版本号无效", "请检查所选文件或重新下载。"}},
      {"\xFF", {"BAD_PACKAGE", "清单文件读取失败", "请重新下载安装包。"}},
      {std::string(install::k_manifest_size_limit + 1, ' '), {"BAD_MANIFEST", "清单文件体积异常", "请删除后重新下载安装包。"}},
  };
  for (const Case& c : cases) {
    auto read = read_package_with_manifest(c.manifest);
    ASSERT_FALSE(read.has_value()) << c.error.message;
    EXPECT_EQ(read.error(), c.error);
  }

  test::write_zip(package_path(), {{"Other.xml", "<x/>", ZipMethod::deflate, ""}});
  EXPECT_EQ(install::read_msix_manifest(package_path()).error(),
            (CmdError{"BAD_PACKAGE", "安装包内缺少清单文件", "文件不完整，请重新获取官方安装包。"}));
  test::write_file(package_path(), "not a zip");
  EXPECT_EQ(install::read_msix_manifest(package_path()).error(),
            (CmdError{"BAD_PACKAGE", "安装包格式错误", "文件不是有效的 MSIX（zip）格式，请检查文件或重新下载。"}));
  EXPECT_EQ(install::read_msix_manifest(dir_ / "absent.msix").error().message, "无法打开安装包");
  EXPECT_EQ(install::read_msix_manifest("/dev/null").error(),
            (CmdError{"BAD_PATH", "安装包不是普通文件", "请选择一个普通的 MSIX 文件。"}));
}

TEST(IsDottedVersion, FourPartsOfAtMost65535) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"1.2.3.4", true},      {"0.0.0.0", true},          {"65535.1.01.0", true},
      {"65535.65535.65535.65535", true},                  {"00000000000000000000001.2.3.4", true},
      {"1.2.3", false},       {"1.2.3.4.5", false},       {"1.2.3.4.", false},
      {".1.2.3", false},      {"1..3.4", false},          {"1.2.3.65536", false},
      {"99999999999999999999.1.1.1", false},              {"+1.2.3.4", false},
      {"1.-2.3.4", false},    {" 1.2.3.4", false},        {"1.2.3.4 ", false},
      {"1.2.3.4\n", false},   {"", false},                {"...", false},
      {"1.2.3.x", false},     {"١.2.3.4", false},         {"1.2.3.0x1", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(install::is_dotted_version(text), expected) << '"' << text << '"';
}

}  // namespace
}  // namespace qn
