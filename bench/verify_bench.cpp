// Hashing a large package the way verification does, beside `openssl dgst -sha256` on the same
// file: verification should reach at least 0.9 of OpenSSL's own speed.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_support.hpp"
#include "core/file_digest.hpp"

namespace {

namespace fs = std::filesystem;

// Size is counted in whole 1 MiB blocks, so a size that is not a multiple of the block would be
// rounded up; main passes mib << 20, which fits exactly.
void write_test_file(const fs::path& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char> block(1 << 20);
  // The bytes vary with the index, so a block is not one repeated value; the same block is then
  // written over and over.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
  for (std::uint64_t done = 0; done < size; done += block.size()) {
    if (::write(fd, block.data(), block.size()) < 0) break;
  }
  ::fsync(fd);
  ::close(fd);
}

void run_openssl(const fs::path& path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The digest line goes to /dev/null so that it does not mix with the figures. If exec fails,
    // _exit ends the child without flushing stdio buffers copied from the parent.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execlp("openssl", "openssl", "dgst", "-sha256", path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The wait keeps the run inside the measured time, and the system adds a child's processor time
  // to its parent's total only once the child has been waited for.
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::stoull(argv[1]) : 512;
  const fs::path dir = fs::temp_directory_path() / fmt::format("qn-bench-verify-{}", ::getpid());
  fs::create_directories(dir);
  const fs::path file = dir / "Quillon-x64.msix";
  write_test_file(file, mib << 20);

  // One warm-up read each, so both measurements start from the page cache.
  run_openssl(file);
  (void)qn::hash_file_sha256(file);

  const int rounds = 3;
  double ours = 0, theirs = 0, ours_cpu = 0, theirs_cpu = 0;
  for (int i = 0; i < rounds; ++i) {
    auto a = qn::bench::measure([&] { (void)qn::hash_file_sha256(file); });
    auto b = qn::bench::measure_children([&] { run_openssl(file); });
    ours += a.wall_s, ours_cpu += a.cpu_s, theirs += b.wall_s, theirs_cpu += b.cpu_s;
  }
  const double size_mib = static_cast<double>(mib);
  // The times are sums over the rounds: 512 MiB in 3 rounds taking 1.5 s together gives 1024
  // MiB/s, and 1.5 s of processor time gives 1.5 / 3 / 0.5 = 1.00 s/GiB.
  fmt::print("verify-hash  {:8.1f} MiB/s  cpu {:.2f} s/GiB\n", size_mib * rounds / ours, ours_cpu / rounds / (size_mib / 1024));
  fmt::print("openssl dgst {:8.1f} MiB/s  cpu {:.2f} s/GiB\n", size_mib * rounds / theirs,
             theirs_cpu / rounds / (size_mib / 1024));
  // Speed is the inverse of time, so openssl's time goes on top: 1.9 s against our 2.0 s gives
  // 0.95.
  fmt::print("ratio (ours / openssl): {:.2f}  (goal >= 0.90)\n", theirs / ours);
  fs::remove_all(dir);
  return 0;
}
