#include "diagnostics/free_space_rules.hpp"

#include "core/pkg_dir.hpp"
#include "core/try.hpp"
#include "diagnostics/drive_paths.hpp"
#include "download/resumable_estimate.hpp"
#include "install/manifest_reader.hpp"
#include "platform/disk_space.hpp"
#include "sources/package_files.hpp"

namespace qn::diagnostics {
namespace {

constexpr Text k_title{"磁盘空间", "Disk Space"};
constexpr Text k_no_dir{"无法确定下载目录：{}", "Unable to resolve download directory: {}"};

constexpr Text k_download_unreadable{"无法读取下载盘可用空间", "Cannot read available space on download drive"};
constexpr Text k_download_enough{"下载空间充足", "Enough space for download"};
constexpr Text k_download_short{"下载目录至少需要 {} MiB 可用空间", "At least {} MiB free required for download"};
constexpr Text k_download_detail{"{} · {}", "{} · {}"};

constexpr Text k_one_drive{"{} 可用 {:.1f} GB（需要 ≥ {} GB）", "{} {:.1f} GB free (requires ≥ {} GB)"};
constexpr Text k_one_drive_unreadable{"无法读取磁盘空间，请确保至少有 {} GB 可用",
                                      "Unable to check free space; ensure at least {} GB is available"};

constexpr Text k_both_enough{"下载位置 {} 可用 {:.1f} GB（需 ≥ {:.1f} GB），系统 {} 可用 {:.1f} GB（需 ≥ {:.1f} GB）",
                             "Download {} {:.1f} GB free (≥ {:.1f} GB), System {} {:.1f} GB free (≥ {:.1f} GB)"};
constexpr Text k_package_short{"下载位置 {} 可用 {:.1f} GB 不足（缓存安装包需 ≥ {:.1f} GB；系统 {} 可用 {:.1f} GB）",
                               "Download {} only has {:.1f} GB free (needs ≥ {:.1f} GB; System {} has {:.1f} GB)"};
constexpr Text k_system_short{"系统 {} 可用 {:.1f} GB 不足（安装展开需 ≥ {:.1f} GB；下载位置 {} 可用 {:.1f} GB）",
                              "System {} only has {:.1f} GB free (needs ≥ {:.1f} GB to unpack; Download {} has {:.1f} GB)"};
constexpr Text k_both_short{"下载位置 {} 可用 {:.1f} GB（需 ≥ {:.1f} GB）、系统 {} 可用 {:.1f} GB（需 ≥ {:.1f} GB）均不足",
                            "Insufficient space on both Download {} ({:.1f} / {:.1f} GB) and System {} ({:.1f} / {:.1f} GB)"};
constexpr Text k_package_short_system_unknown{"下载位置 {} 空间不足，至少需要 {:.1f} GB。还需检查系统盘。",
                                              "Download {} needs {:.1f} GB free. Check the system drive as well."};
constexpr Text k_system_short_package_unknown{"系统 {} 空间不足，至少需要 {:.1f} GB。还需检查下载盘。",
                                              "System {} needs {:.1f} GB free. Check the download drive as well."};
constexpr Text k_two_drives_unreadable{"无法完整读取磁盘空间，请确保下载盘 ≥ {:.1f} GB 且系统盘 ≥ {:.1f} GB",
                                       "Unable to check free space; ensure ≥ {:.1f} GB on download drive and ≥ {:.1f} GB on system drive"};

// The thresholds as the texts show them.
constexpr int k_one_drive_gb = 4;
constexpr double k_package_drive_gb = 1.5;
constexpr double k_system_drive_gb = 2.5;

constexpr std::uint64_t k_mib = 1 << 20;

double gigabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / 1073741824.0; }

enum class Room { enough, short_of, unknown };

Room room(const std::optional<std::uint64_t>& free, std::uint64_t need) {
  if (!free) return Room::unknown;
  return *free >= need ? Room::enough : Room::short_of;
}

DiskVerdict one_drive(const DriveReading& drive, RunLanguage lang) {
  switch (room(drive.free, k_one_drive_need)) {
    case Room::enough:
      return {k_status_ok, lang.format(k_one_drive, drive.label, gigabytes(*drive.free), k_one_drive_gb)};
    case Room::short_of:
      return {k_status_fail, lang.format(k_one_drive, drive.label, gigabytes(*drive.free), k_one_drive_gb)};
    case Room::unknown:
      break;
  }
  return {k_status_warn, lang.format(k_one_drive_unreadable, k_one_drive_gb)};
}

DiskVerdict two_drives(const DriveReading& package, const DriveReading& system, RunLanguage lang) {
  const Room at_package = room(package.free, k_package_drive_need);
  const Room at_system = room(system.free, k_system_drive_need);
  if (at_package == Room::enough && at_system == Room::enough) {
    return {k_status_ok, lang.format(k_both_enough, package.label, gigabytes(*package.free), k_package_drive_gb,
                                     system.label, gigabytes(*system.free), k_system_drive_gb)};
  }
  if (at_package == Room::short_of && at_system == Room::enough) {
    return {k_status_fail, lang.format(k_package_short, package.label, gigabytes(*package.free), k_package_drive_gb,
                                       system.label, gigabytes(*system.free))};
  }
  if (at_package == Room::enough && at_system == Room::short_of) {
    return {k_status_fail, lang.format(k_system_short, system.label, gigabytes(*system.free), k_system_drive_gb,
                                       package.label, gigabytes(*package.free))};
  }
  if (at_package == Room::short_of && at_system == Room::short_of) {
    return {k_status_fail, lang.format(k_both_short, package.label, gigabytes(*package.free), k_package_drive_gb,
                                       system.label, gigabytes(*system.free), k_system_drive_gb)};
  }
  if (at_package == Room::short_of) {
    return {k_status_fail, lang.format(k_package_short_system_unknown, package.label, k_package_drive_gb)};
  }
  if (at_system == Room::short_of) {
    return {k_status_fail, lang.format(k_system_short_package_unknown, system.label, k_system_drive_gb)};
  }
  return {k_status_warn, lang.format(k_two_drives_unreadable, k_package_drive_gb, k_system_drive_gb)};
}

// The system drive's root when the rules must look at it apart from the folder's drive.
std::optional<std::string> separate_system_drive(const std::filesystem::path& dir) {
  std::string root = get_system_drive();
  const auto dir_letter = get_drive_letter(dir);
  const auto system_letter = get_drive_letter(root);
  if (!dir_letter || !system_letter || *dir_letter == *system_letter) return std::nullopt;
  return root;
}

std::uint64_t download_need(App& app, std::string_view arch) {
  auto package = sources::package_file_for_arch(app, arch);
  if (!package) return k_unknown_download_need;
  return download::probe_resumable_bytes(arch, package->url, package->path,
                                         [](const std::filesystem::path& file) -> Result<std::string> {
                                           auto identity = QN_TRY(install::read_msix_manifest(file));
                                           return identity.version;
                                         });
}

}  // namespace

DiskVerdict describe_disk_space(const DriveReading& package, const std::optional<DriveReading>& system,
                                RunLanguage lang) {
  return system ? two_drives(package, *system, lang) : one_drive(package, lang);
}

EnvCheck check_disk_space(App& app, RunLanguage lang, std::optional<std::string_view> arch) {
  EnvCheck item{.id = "disk", .title = lang.text(k_title), .detail = {}, .status = k_status_warn};
  auto dir = resolve_pkg_dir(app);
  if (!dir) {
    item.detail = lang.format(k_no_dir, dir.error().message);
    return item;
  }
  const DriveReading package{.label = format_drive_label(*dir, lang), .free = platform::free_disk_space(*dir)};

  if (arch) {
    const std::uint64_t need = download_need(app, *arch);
    std::string text;
    if (!package.free) {
      text = lang.text(k_download_unreadable);
    } else if (*package.free >= need) {
      item.status = k_status_ok;
      text = lang.text(k_download_enough);
    } else {
      item.status = k_status_fail;
      text = lang.format(k_download_short, (need + k_mib - 1) / k_mib);
    }
    item.detail = lang.format(k_download_detail, package.label, text);
    return item;
  }

  std::optional<DriveReading> system;
  if (auto root = separate_system_drive(*dir)) {
    system = DriveReading{.label = format_drive_label(*root, lang), .free = platform::free_disk_space(*root)};
  }
  DiskVerdict verdict = describe_disk_space(package, system, lang);
  item.status = verdict.status;
  item.detail = std::move(verdict.text);
  return item;
}

bool has_enough_space(const std::filesystem::path& dir) {
  const auto free = platform::free_disk_space(dir);
  if (auto root = separate_system_drive(dir)) {
    return room(free, k_package_drive_need) != Room::short_of &&
           room(platform::free_disk_space(*root), k_system_drive_need) != Room::short_of;
  }
  return room(free, k_one_drive_need) != Room::short_of;
}

}  // namespace qn::diagnostics
