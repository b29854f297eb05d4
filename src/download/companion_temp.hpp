#pragma once
// The temporary files through which companions of a package are written, named so that what a
// killed write leaves behind can be told from every other file in the package folder (the
// settings' and the folder probe's temporary files share the ".tmp" prefix there).
#include <filesystem>

#include "platform/file.hpp"
#include "platform/temporary_file.hpp"

namespace qn::download {

// A new temporary file beside a companion: ".tmp", six random characters, "." and the
// companion's own name (".tmpAb3dE9.Quillon-x64.segments.json").
platform::OsResult<platform::TempFile> create_companion_temp(const std::filesystem::path& companion);

// Deletes the regular files beside the package that create_companion_temp names for its
// companions, the leftovers of writes killed before their rename. Only the holder of the
// download may call it: then no writer can own such a file. Failures are ignored.
void remove_companion_leftovers(const std::filesystem::path& package);

}  // namespace qn::download
