#include "install/zip_entry_reader.hpp"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "core/try.hpp"

namespace qn::install {
namespace {

// The archive file as a libzip source: positioned reads through the platform's file, so the
// archive reader never learns how the file was opened.
struct FileSource {
  explicit FileSource(platform::File opened, zip_uint64_t length) : file(std::move(opened)), size(length) {
    zip_error_init(&error);
  }
  ~FileSource() { zip_error_fini(&error); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  platform::File file;
  zip_uint64_t size;
  zip_uint64_t offset = 0;
  zip_error_t error;
};

zip_int64_t read_source(FileSource& source, void* data, zip_uint64_t len) {
  const zip_uint64_t available = source.offset < source.size ? source.size - source.offset : 0;
  const auto count = static_cast<std::size_t>(std::min<zip_uint64_t>({len, available, zip_uint64_t{1} << 30}));
  if (count == 0) return 0;
  auto bytes = source.file.read_at(source.offset, count);
  if (!bytes) {
    zip_error_set(&source.error, ZIP_ER_READ, EIO);
    return -1;
  }
  std::memcpy(data, bytes->data(), bytes->size());
  source.offset += bytes->size();
  return static_cast<zip_int64_t>(bytes->size());
}

zip_int64_t file_source_callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t command) noexcept {
  auto* source = static_cast<FileSource*>(userdata);
  try {
    switch (command) {
      case ZIP_SOURCE_OPEN:
        source->offset = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return read_source(*source, data, len);
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &source->error);
        if (stat == nullptr) return -1;
        zip_stat_init(stat);
        stat->size = source->size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, len);
      case ZIP_SOURCE_FREE:
        delete source;
        return 0;
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t target = zip_source_seek_compute_offset(source->offset, source->size, data, len, &source->error);
        if (target < 0) return -1;
        source->offset = static_cast<zip_uint64_t>(target);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(source->offset);
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE;
      default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  } catch (...) {
    zip_error_set(&source->error, ZIP_ER_MEMORY, 0);
    return -1;
  }
}

struct ArchiveCloser {
  // Read-only: nothing is ever written back.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using EntryHandle = std::unique_ptr<zip_file_t, EntryCloser>;

std::expected<ArchiveHandle, ZipEntryFailure> open_archive(platform::File file) {
  auto size = file.length();
  // An empty file has no end-of-central-directory record; libzip would take it for a new,
  // empty archive.
  if (!size || *size == 0) return std::unexpected(ZipEntryFailure::not_an_archive);

  zip_error_t error;
  zip_error_init(&error);
  auto* state = new FileSource(std::move(file), *size);
  zip_source_t* source = zip_source_function_create(file_source_callback, state, &error);
  if (source == nullptr) {
    delete state;
    zip_error_fini(&error);
    return std::unexpected(ZipEntryFailure::not_an_archive);
  }
  // Only the central directory is checked; ZIP_CHECKCONS would scan every local header of
  // a package of hundreds of megabytes for one small entry.
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (archive == nullptr) {
    zip_source_free(source);
    return std::unexpected(ZipEntryFailure::not_an_archive);
  }
  return ArchiveHandle(archive);
}

std::expected<EntryHandle, ZipEntryFailure> open_entry(zip_t* archive, std::string_view name) {
  const std::string wanted(name);
  // Raw names: the match is byte for byte, with no encoding guess and no case folding.
  const zip_int64_t index = zip_name_locate(archive, wanted.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return std::unexpected(ZipEntryFailure::entry_unavailable);
  zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
  if (entry == nullptr) return std::unexpected(ZipEntryFailure::entry_unavailable);
  return EntryHandle(entry);
}

std::expected<std::string, ZipEntryFailure> read_entry_data(EntryHandle entry, std::size_t limit) {
  constexpr std::size_t k_chunk = 64 * 1024;
  std::string data;
  bool at_end = false;
  while (data.size() < limit) {
    const std::size_t before = data.size();
    const std::size_t want = std::min(k_chunk, limit - before);
    data.resize(before + want);
    const zip_int64_t got = zip_fread(entry.get(), data.data() + before, want);
    if (got < 0) return std::unexpected(ZipEntryFailure::read_failed);
    data.resize(before + static_cast<std::size_t>(got));
    if (got == 0) {
      at_end = true;
      break;
    }
  }
  // The end was reached, so the entry's integrity has been checked; a failure that libzip
  // keeps for the close is a read failure too.
  if (at_end && zip_fclose(entry.release()) != 0) return std::unexpected(ZipEntryFailure::read_failed);
  return data;
}

}  // namespace

std::expected<std::string, ZipEntryFailure> read_zip_entry(platform::File file, std::string_view entry_name,
                                                           std::size_t limit) {
  try {
    auto archive = QN_TRY(open_archive(std::move(file)));
    auto entry = QN_TRY(open_entry(archive.get(), entry_name));
    return read_entry_data(std::move(entry), limit);
  } catch (const std::bad_alloc&) {
    return std::unexpected(ZipEntryFailure::read_failed);
  }
}

}  // namespace qn::install
