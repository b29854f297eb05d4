#pragma once
// Version information of an executable on the simulated machine, as a version resource stands
// in for it: the program's bytes, then the document {"ProductName": TEXT, "FileVersion": TEXT},
// then a 16-byte trailer: the magic "QNEXEVER" and the document's length as 8 bytes
// little-endian. It is added before the signature (exe_signature.hpp), which then covers it, so
// a signed copy's version cannot change without breaking its signature.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qn::world {

inline constexpr std::string_view k_exe_version_magic = "QNEXEVER";

struct ExeVersionInfo {
  std::string product_name;
  std::string file_version;
  bool operator==(const ExeVersionInfo&) const = default;
};

// Appends the version information; a file that already ends with a signature is refused (the
// information would lie outside it).
std::expected<void, std::string> add_version_info(const std::filesystem::path& file, const ExeVersionInfo& info);

// What the file's version information says, past its signature when it has one; empty texts
// when it has none, as Windows reports a file without a version resource.
ExeVersionInfo read_version_info(const std::filesystem::path& file);

}  // namespace qn::world
