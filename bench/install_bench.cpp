// Speed of the install engine's disk work: hashing a large file, and
// unpacking, hashing and swapping in a package of many files.
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELL_BENCH=ON
//   cmake --build build/bench --target install_bench && build/bench/bench/install_bench
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "launcher/install/digest.hpp"
#include "launcher/install/unpack.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/zip_builder.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each byte is the low eight bits of one generator draw, so the result hardly compresses. The
// caller's generator advances by `size` draws, and successive calls give different bytes.
std::string noise(std::mt19937_64& random, std::size_t size) {
  std::string out(size, '\0');
  for (auto& c : out) c = static_cast<char>(random());
  return out;
}

// Highly compressible counterpart to noise(): whole sentences are appended until `size` is reached
// or passed, then the excess is cut off.
std::string text(std::size_t size) {
  std::string out;
  while (out.size() < size) out += "the quick brown fox jumps over the lazy dog 0123456789\n";
  out.resize(size);
  return out;
}

// Resident sizes from /proc/self/status (Linux), in MiB: "VmRSS:" now,
// "VmHWM:" the peak since the last reset_peak().
long status_mib(std::string_view key) {
  std::ifstream status("/proc/self/status");
  // The kernel writes these values in kB after padding; stol skips the padding and stops at the
  // unit, so "VmRSS: 20480 kB" gives 20.
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(key)) return std::stol(line.substr(key.size())) / 1024;
  return -1;
}
long reset_peak() {
  // Writing 5 makes the kernel lower the peak to the current resident size. The temporary stream
  // closes at the end of this statement, so the reset has happened before the baseline is read.
  std::ofstream("/proc/self/clear_refs") << "5";
  return status_mib("VmRSS:");
}
long peak_mib() {
  return status_mib("VmHWM:");
}

}  // namespace

int main() {
  using quell::test::ZipBuilder;
  quell::test::TempDir dir;
  std::mt19937_64 random(42);

  constexpr std::size_t BIG = 512u << 20;
  {
    std::ofstream big(dir / "big.bin", std::ios::binary);
    // Written in 512 pieces of 1 MiB, so the process never holds the whole file.
    for (std::size_t done = 0; done < BIG; done += 1u << 20) big << noise(random, 1u << 20);
  }
  long base = reset_peak();
  auto start = Clock::now();
  auto digest = quell::sha256_file(dir / "big.bin");
  const double hash_s = seconds_since(start);
  std::printf("sha256_file: %zu MiB in %.3f s = %.0f MB/s, peak RSS +%ld MiB (%s)\n", BIG >> 20,
              hash_s, static_cast<double>(BIG) / hash_s / 1e6, peak_mib() - base,
              digest ? "ok" : digest.error().c_str());

  constexpr int FILES = 2000;
  constexpr std::size_t FILE_SIZE = 128u << 10;
  {
    ZipBuilder zip;
    zip.app("Quellmoor.app");
    for (int i = 0; i < FILES; ++i) {
      // Twenty folders of 100 files each: file 41 becomes d1/f41. As 20 is even, a folder holds
      // either only noise or only text.
      const std::string name =
          "Quellmoor.app/Contents/Resources/d" + std::to_string(i % 20) + "/f" + std::to_string(i);
      if (i % 2)
        zip.file(name, noise(random, FILE_SIZE), 0644, ZipBuilder::Method::Store);
      else
        zip.file(name, text(FILE_SIZE));
    }
    zip.write(dir / "package.zip");
  }

  // 2000 files of 128 KiB make 250 MiB, counted unpacked and without the bundle's own files.
  const double payload = static_cast<double>(FILES) * FILE_SIZE;
  // Both rounds use the same root, so the second meets what the first installed.
  for (int round = 1; round <= 2; ++round) {
    base = reset_peak();
    start = Clock::now();
    auto record = quell::unpack_and_install(dir / "root", dir / "package.zip", "1.0",
                                            "macos-universal", std::string(64, 'a'), {});
    const double s = seconds_since(start);
    std::printf(
        "unpack_and_install round %d: %d files, %.0f MiB in %.3f s = %.0f MB/s, peak RSS +%ld MiB "
        "(%s)\n",
        round, FILES + 2, payload / (1 << 20), s, payload / s / 1e6, peak_mib() - base,
        record ? "ok" : record.error().c_str());
  }
}
