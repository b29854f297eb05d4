#pragma once
// One entry of a zip archive, read straight from the archive file without unpacking anything
// else: the central directory is read, the entry is found by its exact name and only its own
// data is decompressed.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "platform/file.hpp"

namespace qn::install {

enum class ZipEntryFailure {
  not_an_archive,     // no end-of-central-directory record, a damaged directory, an I/O error
  entry_unavailable,  // absent, encrypted, unsupported, or its local header cannot be read
  read_failed         // a read or integrity (CRC) error while taking the entry's data
};

// Takes ownership of the opened archive file. Returns at most `limit` bytes of the entry's
// uncompressed data. An entry shorter than the limit is read to its end, so the archive
// reader's CRC check of the entry runs and a mismatch comes back as `read_failed`.
std::expected<std::string, ZipEntryFailure> read_zip_entry(platform::File file, std::string_view entry_name,
                                                           std::size_t limit);

}  // namespace qn::install
