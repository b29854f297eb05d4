/*
 * Keeps a copy of the running program in the data directory's bin folder, with a version.txt
 * beside it that says which version the copy is. refresh_self_copy locates both programs, does
 * nothing to the copy when it is itself the one running, and otherwise lets copy_needed decide and
 * copy_into_place replace the files. Afterwards it notes in the settings where the copy came from.
 * Copying errors reach the caller, while a failed note does not.
 */
#include "upkeep/self_copy.hpp"

#include <array>
#include <compare>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/file_digest.hpp"
#include "core/file_error.hpp"
#include "core/path_text.hpp"
#include "core/product_config.hpp"
#include "core/settings_store.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "core/versions.hpp"
#include "platform/entry_facts.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"
#include "platform/temporary_file.hpp"

namespace qn::upkeep {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view k_temp_prefix = ".tmp";
// version.txt holds five bytes; anything far longer is not one of ours.
constexpr std::size_t k_version_read_limit = 4096;

// The three paths of one refresh; target and version_file both lie directly in bin.
struct CopyPlace {
  fs::path bin;
  fs::path target;
  fs::path version_file;
};

// A path registered in the app's state takes precedence over the process's own; an empty one
// counts as not registered.
Result<fs::path> running_executable(App& app) {
  if (auto* named = app.state<RunningExecutable>(); named != nullptr && !named->path.empty()) return named->path;
  auto own = platform::own_executable_path();
  if (!own) return std::unexpected(file_error(own.error().text));
  return *own;
}

// Resolves links and relative parts, which needs an existing path; a missing file is an error
// here.
Result<fs::path> canonical_path(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  if (error) return std::unexpected(file_error(error));
  return canonical;
}

bool same_place(const fs::path& a, const fs::path& b) { return same_path_components(a.string(), b.string()); }

// The whole file when it can be read and is not longer than the limit.
std::optional<std::string> read_short_file(const fs::path& file, std::size_t limit) {
  auto input = platform::open_file(file, platform::FileOpen::read, platform::FinalLink::follow);
  if (!input) return std::nullopt;
  std::string text;
  std::array<char, 512> buffer{};
  for (;;) {
    auto got = input->read_some(buffer);
    if (!got) return std::nullopt;
    if (*got == 0) return text;
    text.append(buffer.data(), *got);
    // Checked after each chunk, so a file of exactly the limit passes and an oversized one is
    // dropped at most 512 bytes past it.
    if (text.size() > limit) return std::nullopt;
  }
}

// Unreadable or not UTF-8 reads as empty text.
std::string read_version_text(const fs::path& file) {
  auto text = read_short_file(file, k_version_read_limit);
  return text && is_valid_utf8(*text) ? *text : std::string();
}

Result<bool> copy_needed(const fs::path& running, const CopyPlace& place) {
  // Whatever version.txt claims, a copy that is not there cannot be run by the task.
  if (platform::file_kind_no_follow(place.target) != platform::FileKind::regular) return true;
  if (platform::file_kind_no_follow(place.version_file) != platform::FileKind::regular) return true;
  const auto order = compare_versions(read_version_text(place.version_file), k_app_version);
  // Text that does not compare as a version counts as outdated, so a damaged version.txt leads to
  // a fresh copy.
  if (!order || *order == std::strong_ordering::less) return true;
  // A newer copy is never downgraded: running 1.2.0 beside a recorded 1.3.0 leaves it alone.
  if (*order == std::strong_ordering::greater) return false;
  // Equal versions can still be different builds, so the contents decide; the hashing is spared in
  // every other case.
  const std::string ours = QN_TRY(hash_file_sha256(running));
  const std::string theirs = QN_TRY(hash_file_sha256(place.target));
  return ours != theirs;
}

platform::OsResult<void> copy_bytes(const fs::path& from, platform::TempFile& to) {
  auto input = platform::open_file(from, platform::FileOpen::read, platform::FinalLink::follow);
  if (!input) return std::unexpected(input.error());
  std::array<char, 64 * 1024> buffer{};
  for (;;) {
    auto got = input->read_some(buffer);
    if (!got) return std::unexpected(got.error());
    if (*got == 0) break;
    auto written = to.write(std::string_view(buffer.data(), *got));
    if (!written) return written;
  }
  // A failed flush is returned like a failed write, so the file is not renamed into place on an
  // unconfirmed write.
  return to.flush_to_disk();
}

// Replaces the mode with 0750: everything for the owner, read and execute for the group, nothing
// for others.
platform::OsResult<void> make_runnable(const fs::path& path) {
  std::error_code error;
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, fs::perm_options::replace,
                  error);
  if (error) return std::unexpected(error);
  return {};
}

// The executable first and version.txt second, so a copy is never announced before it is
// complete; each through its own temporary file, flushed and renamed.
Result<void> copy_into_place(const fs::path& running, const CopyPlace& place) {
  auto fail = [](const std::error_code& error) { return std::unexpected(file_error(error)); };
  // Both temporary files are created in bin itself, so each rename stays within one directory.
  auto image = platform::TempFile::create(place.bin, k_temp_prefix, "");
  if (!image) return fail(image.error());
  if (auto copied = copy_bytes(running, *image); !copied) return fail(copied.error());
  if (auto runnable = make_runnable(image->path()); !runnable) return fail(runnable.error());
  // Written in full before either rename, so a full disk here leaves the existing copy and its
  // version.txt as they were.
  auto version = platform::TempFile::create(place.bin, k_temp_prefix, "");
  if (!version) return fail(version.error());
  if (auto written = write_version_text(version->file()); !written) return fail(written.error());
  if (auto flushed = version->flush_to_disk(); !flushed) return fail(flushed.error());
  if (auto moved = image->persist(place.target); !moved) return fail(moved.error());
  // If this rename fails, the new executable stands beside the old version.txt or none, which at
  // most causes another copy at the next refresh.
  if (auto moved = version->persist(place.version_file); !moved) return fail(moved.error());
  return {};
}

bool version_file_is_ours(const fs::path& file) {
  // The limit equals the version's length, so even a trailing line feed makes the file too long
  // and the answer false.
  return read_short_file(file, k_app_version.size()) == std::optional<std::string>(k_app_version);
}

// Best effort: the origin is only recorded while the copy is this build's.
void record_task_origin(App& app, const fs::path& running, const CopyPlace& place) {
  // A program running from bin would name the copy as its own origin, so the earlier record is
  // kept.
  if (same_place(running.parent_path(), place.bin)) return;
  // Fails when copy_needed kept a newer copy, which did not come from this program.
  if (!version_file_is_ours(place.version_file)) return;
  // An uninstall.exe beside the program marks an installed one; without it the origin is recorded
  // as portable.
  const bool setup = platform::file_kind_following_links(running.parent_path() / "uninstall.exe") ==
                     platform::FileKind::regular;
  (void)update_settings(app, [setup](nlohmann::json& settings) {
    settings["task_origin"] = {{"kind", setup ? "setup" : "portable"}, {"version", std::string(k_app_version)}};
  });
}

}  // namespace

Result<fs::path> resolve_bin_dir(App& app) { return QN_TRY(resolve_data_dir(app)) / "bin"; }

platform::OsResult<void> write_version_text(platform::File& file) { return file.write_all(k_app_version); }

Result<fs::path> refresh_self_copy(App& app) {
  const fs::path bin = QN_TRY(resolve_bin_dir(app));
  const fs::path running = QN_TRY(running_executable(app));
  std::error_code error;
  fs::create_directories(bin, error);
  if (error) return std::unexpected(file_error(error));
  const CopyPlace place{bin, bin / std::string(k_copy_file_name), bin / std::string(k_version_file_name)};
  const fs::path running_canonical = QN_TRY(canonical_path(running));
  // Kept apart from the error above because a target that does not exist yet is the normal first
  // run, not a failure.
  std::error_code target_error;
  const fs::path target_canonical = fs::canonical(place.target, target_error);
  const bool running_the_copy = !target_error && same_place(running_canonical, target_canonical);
  // The first test also skips copy_needed, so a running copy neither hashes nor replaces itself.
  if (!running_the_copy && QN_TRY(copy_needed(running_canonical, place))) {
    QN_TRY(copy_into_place(running_canonical, place));
  }
  record_task_origin(app, running, place);
  // Returned whether or not anything was copied.
  return place.target;
}

}  // namespace qn::upkeep
