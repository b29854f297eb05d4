#include "state/drives.hpp"

#include <charconv>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "sim_drives.hpp"
#include "sim_store.hpp"

namespace winsim {
namespace {

namespace sim = qn::platform::sim;
using nlohmann::json;

std::expected<std::string, std::string> drive_key(std::string_view letter) {
  if (letter.size() == 2 && letter[1] == ':') letter.remove_suffix(1);
  if (letter.size() != 1) return std::unexpected("LETTER must be one drive letter, like D");
  char c = letter[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c < 'A' || c > 'Z') return std::unexpected("LETTER must be one drive letter, like D");
  return std::string(1, c);
}

std::expected<json, std::string> free_value(std::string_view free) {
  if (free == "measure") return json(nullptr);
  if (free == "unreadable") return json("unreadable");
  std::uint64_t bytes = 0;
  auto [end, error] = std::from_chars(free.data(), free.data() + free.size(), bytes);
  if (free.empty() || error != std::errc() || end != free.data() + free.size()) {
    return std::unexpected("FREE must be decimal bytes, measure or unreadable");
  }
  return json(bytes);
}

}  // namespace

std::expected<void, std::string> init_drives(const std::filesystem::path& machine) {
  return sim::update_state(machine, sim::k_drives_file, [](json& drives) {
    drives = {{"C", {{"type", "fixed"}, {"root", "."}}}};
  });
}

std::expected<void, std::string> set_drive(const std::filesystem::path& machine, std::string_view letter,
                                           std::string_view type, std::string_view free, std::string_view root) {
  auto key = drive_key(letter);
  if (!key) return std::unexpected(key.error());
  if (!sim::drive_type_named(type)) return std::unexpected("TYPE must be fixed, removable, remote, cdrom, ramdisk or unknown");
  auto bytes = free_value(free);
  if (!bytes) return std::unexpected(bytes.error());
  json entry = {{"type", std::string(type)}};
  if (!bytes->is_null()) entry["free"] = *bytes;
  if (!root.empty()) entry["root"] = std::string(root);
  return sim::update_state(machine, sim::k_drives_file, [&](json& drives) { drives[*key] = entry; });
}

std::expected<void, std::string> delete_drive(const std::filesystem::path& machine, std::string_view letter) {
  auto key = drive_key(letter);
  if (!key) return std::unexpected(key.error());
  return sim::update_state(machine, sim::k_drives_file, [&](json& drives) { drives.erase(*key); });
}

}  // namespace winsim
