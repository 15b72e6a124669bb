// No-op update check: a generated client folder of 5,000 files, 1 GiB in all,
// already in step, warm cache. Times CompareFileHashes over the folder and
// `sha1sum -c SHA1SUMS` over the same tree, alternately, and prints the ratio
// of the best times (target: at most 0.7).
//   bench_noopcheck [folder]   (default: <temp>/kiv-bench-noopcheck; kept for reruns)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "platform/sha1.h"
#include "update/filecomparation.h"

namespace {

constexpr int kFiles = 5000;
constexpr std::uint64_t kTotalBytes = 1ull << 30;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sizes spread from a few bytes to about 3x the mean, adding up to kTotalBytes.
void Generate(const std::string& folder) {
  namespace fs = std::filesystem;
  std::mt19937_64 random(42);
  std::vector<std::uint64_t> sizes(kFiles);
  std::uint64_t sum = 0;
  for (auto& size : sizes) sum += size = 1 + random() % 1000;
  std::uint64_t assigned = 0;
  for (auto& size : sizes) assigned += size = size * kTotalBytes / sum;
  sizes.back() += kTotalBytes - assigned;
  std::string block(1 << 20, '\0');
  std::string list;
  for (int i = 0; i < kFiles; ++i) {
    const std::string relative = "app/dir" + std::to_string(i % 50) + "/sub" + std::to_string(i % 7) + "/file" +
                                 std::to_string(i) + ".bin";
    const fs::path path = fs::path(folder) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    kiv::TSHA1Context context;
    for (std::uint64_t left = sizes[static_cast<std::size_t>(i)]; left > 0;) {
      for (std::size_t k = 0; k < 64; ++k) block[random() % block.size()] = static_cast<char>(random());
      const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
      out.write(block.data(), static_cast<std::streamsize>(chunk));
      context.Update(block.data(), chunk);
      left -= chunk;
    }
    list += kiv::FormatFileHashLine(kiv::TFileHash{relative, context.Final(), ""}) + "\n";
  }
  std::ofstream(fs::path(folder) / "SHA1SUMS", std::ios::binary) << list;
  std::ofstream(fs::path(folder) / ".complete") << "ok";
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const std::string folder = argc > 1 ? argv[1] : (fs::temp_directory_path() / "kiv-bench-noopcheck").string();
  if (!fs::exists(fs::path(folder) / ".complete")) {
    std::cerr << "generating " << kFiles << " files, 1 GiB, in " << folder << "...\n";
    fs::remove_all(folder);
    Generate(folder);
  }
  kiv::TFileHashList remote;
  if (!kiv::LoadFileHashList(kiv::JoinPath(folder, "SHA1SUMS"), remote)) {
    std::cerr << "cannot read the generated SHA1SUMS\n";
    return 1;
  }
  const std::string command = "cd '" + folder + "' && sha1sum --quiet -c SHA1SUMS";
  // Warm the cache with one pass of each.
  if (std::system(command.c_str()) != 0) return 1;
  double ours = 1e9, reference = 1e9;
  for (int round = 0; round < 3; ++round) {
    kiv::TFileHashList unchanged, upgrade, download, remove;
    ours = std::min(ours, Seconds([&] {
                      kiv::CompareFileHashes("", folder, {"SHA1SUMS", ".complete"}, remote, unchanged, upgrade,
                                             download, remove, nullptr);
                    }));
    if (unchanged.size() != remote.size() || !download.empty() || !remove.empty()) {
      std::cerr << "the folder is not in step\n";
      return 1;
    }
    reference = std::min(reference, Seconds([&] {
                           if (std::system(command.c_str()) != 0) std::exit(1);
                         }));
  }
  std::printf("noopcheck: %d files, 1 GiB, warm cache\n", kFiles);
  std::printf("  CompareFileHashes      %.3f s\n", ours);
  std::printf("  sha1sum -c SHA1SUMS    %.3f s\n", reference);
  std::printf("  ratio ours/sha1sum     %.2f (target <= 0.70)\n", ours / reference);
  return 0;
}
