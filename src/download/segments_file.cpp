/*
 * Turns the stored segment plan into text and back. The reader walks the JSON value by value,
 * takes both the object and the array form, and gives up at the first fault, so a half-read plan
 * never reaches a caller. It checks form only; whether the records fit a file is decided
 * elsewhere. The writer produces the object form alone and replaces the old file through a
 * temporary one.
 */
#include "download/segments_file.hpp"

#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/try.hpp"
#include "download/companion_temp.hpp"
#include "strict_json/strict_reader.hpp"

namespace qn::download {
namespace {

using strict_json::JsonKind;
using strict_json::JsonStrictReader;

// Each reader answers false on any fault; the reader is then abandoned.
bool read_u64(JsonStrictReader& reader, std::uint64_t& out) {
  auto value = reader.read_u64();
  if (!value) return false;
  out = *value;
  return true;
}

bool read_record(JsonStrictReader& reader, SegmentRecord& record) {
  auto kind = reader.peek_value();
  if (!kind) return false;
  if (*kind == JsonKind::array) {
    if (!reader.begin_array()) return false;
    // Array elements have no names, so this order gives them their meaning; it must match the key
    // indexes used for the object form below.
    std::uint64_t* fields[] = {&record.start, &record.cursor, &record.end};
    for (auto* field : fields) {
      auto more = reader.next_element();
      if (!more || !*more || !read_u64(reader, *field)) return false;
    }
    // The array must end here: [0,5,9] is a record, while [0,5] failed in the loop and [0,5,9,1]
    // fails now.
    auto more = reader.next_element();
    return more && !*more;
  }
  if (*kind != JsonKind::object || !reader.begin_object()) return false;
  bool seen[3] = {false, false, false};
  for (;;) {
    // Two levels of absence: an empty outer value is a fault, an empty inner one is the end of the
    // object.
    auto key = reader.next_key();
    if (!key) return false;
    if (!*key) break;
    const std::string& name = (*key)->text;
    const int index = name == "start" ? 0 : name == "cursor" ? 1 : name == "end" ? 2 : -1;
    if (index < 0) {
      // The value of an unknown key must be consumed, or the reader would not stand at the next
      // key.
      if (!reader.skip_value()) return false;
      continue;
    }
    // A repeated key is a fault; letting the last one win could silently move a cursor.
    if (seen[index]) return false;
    seen[index] = true;
    std::uint64_t* fields[] = {&record.start, &record.cursor, &record.end};
    if (!read_u64(reader, *fields[index])) return false;
  }
  // Without this, {"start":0,"end":9} would pass with a cursor that was not in the file.
  return seen[0] && seen[1] && seen[2];
}

bool read_records(JsonStrictReader& reader, std::vector<SegmentRecord>& records) {
  if (!reader.begin_array()) return false;
  for (;;) {
    auto more = reader.next_element();
    if (!more) return false;
    // An empty array is accepted here and leaves no records.
    if (!*more) return true;
    SegmentRecord record;
    if (!read_record(reader, record)) return false;
    records.push_back(record);
  }
}

bool read_etag(JsonStrictReader& reader, std::string& etag) {
  auto text = reader.read_string();
  if (!text) return false;
  etag = std::move(*text);
  return true;
}

bool read_positional(JsonStrictReader& reader, SegmentsMeta& meta) {
  if (!reader.begin_array()) return false;
  auto more = reader.next_element();
  if (!more || !*more || !read_u64(reader, meta.total)) return false;
  more = reader.next_element();
  if (!more || !*more || !read_etag(reader, meta.etag)) return false;
  more = reader.next_element();
  if (!more || !*more || !read_records(reader, meta.segments)) return false;
  more = reader.next_element();
  return more && !*more;
}

bool read_object(JsonStrictReader& reader, SegmentsMeta& meta) {
  if (!reader.begin_object()) return false;
  bool total = false, etag = false, segments = false;
  for (;;) {
    auto key = reader.next_key();
    if (!key) return false;
    if (!*key) break;
    const std::string& name = (*key)->text;
    bool ok = true;
    if (name == "total") {
      // On a repeated key the flag is already set, so the value is not read again and ok turns
      // false.
      ok = !total && read_u64(reader, meta.total);
      total = true;
    } else if (name == "etag") {
      ok = !etag && read_etag(reader, meta.etag);
      etag = true;
    } else if (name == "segments") {
      ok = !segments && read_records(reader, meta.segments);
      segments = true;
    } else {
      ok = reader.skip_value().has_value();
    }
    if (!ok) return false;
  }
  return total && etag && segments;
}

}  // namespace

std::optional<SegmentsMeta> read_segments_meta(std::string_view bytes) {
  JsonStrictReader reader(bytes);
  if (!reader.check_size()) return std::nullopt;
  auto kind = reader.peek_value();
  if (!kind) return std::nullopt;
  SegmentsMeta meta;
  // Stays false when the document is a bare string, number or other scalar.
  bool ok = false;
  if (*kind == JsonKind::object) {
    ok = read_object(reader, meta);
  } else if (*kind == JsonKind::array) {
    ok = read_positional(reader, meta);
  }
  if (!ok || !reader.finish()) return std::nullopt;
  return meta;
}

std::string format_segments_meta(std::uint64_t total, std::string_view etag, std::span<const SegmentRecord> records) {
  // The validator comes from a server or a Store record; anything that is not UTF-8 is
  // replaced rather than written as bytes no reader would take back.
  const std::string quoted =
      nlohmann::json(std::string(etag)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Doubled braces are literal ones in fmt. The validator already carries its JSON quotation marks
  // and escapes: an ETag "abc", quotes included, is stored as "\"abc\"".
  std::string text = fmt::format(R"({{"total":{},"etag":{},"segments":[)", total, quoted);
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) text += ',';
    text += fmt::format(R"({{"start":{},"cursor":{},"end":{}}})", records[i].start, records[i].cursor, records[i].end);
  }
  text += "]}";
  return text;
}

platform::OsResult<void> write_segments_meta(const std::filesystem::path& path, std::uint64_t total,
                                             std::string_view etag, std::span<const SegmentRecord> records) {
  const std::vector<SegmentRecord> copy(records.begin(), records.end());
  const std::string text = format_segments_meta(total, etag, copy);
  auto temp = QN_TRY(create_companion_temp(path));
  QN_TRY(temp.write(text));
  // Only this call touches `path`, so a failed write above leaves the previous plan readable as a
  // whole.
  return temp.persist(path);
}

}  // namespace qn::download
