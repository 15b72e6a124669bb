/*
 * Writes the shared benchmark client. Random sizes are scaled to sum exactly to kTotalBytes, and
 * each file is filled from a 1 MiB block that is lightly re-randomised before every chunk. Each
 * file is hashed as it is written and listed in SHA1SUMS, and .complete is written last.
 */
#include "clientgenerator.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "platform/sha1.h"
#include "update/filecomparation.h"

namespace kiv::bench {

// Sizes spread from a few bytes to about 3x the mean, adding up to kTotalBytes.
void GenerateClient(const std::string& folder) {
  namespace fs = std::filesystem;
  // The fixed seed gives the same sizes and bytes on every run, because all randomness comes from
  // this generator in a fixed order.
  std::mt19937_64 random(42);
  std::vector<std::uint64_t> sizes(kFiles);
  std::uint64_t sum = 0;
  for (auto& size : sizes) sum += size = 1 + random() % 1000;
  std::uint64_t assigned = 0;
  // The scaling rounds down. With raw sizes of 1 to 1000, the sum is near 2.5 million, so one unit
  // is about 429 bytes and a raw 1000 becomes about 429 KB.
  for (auto& size : sizes) assigned += size = size * kTotalBytes / sum;
  // The rounded-down remainders all go to the last file, so the total is exactly kTotalBytes.
  sizes.back() += kTotalBytes - assigned;
  std::string block(1 << 20, '\0');
  std::string list;
  for (int i = 0; i < kFiles; ++i) {
    const std::string relative =
        "app/dir" + std::to_string(i % 50) + "/sub" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".bin";
    const fs::path path = fs::path(folder) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    TSHA1Context context;
    for (std::uint64_t left = sizes[static_cast<std::size_t>(i)]; left > 0;) {
      // 64 random bytes change before each chunk, so chunks and files differ without regenerating
      // the whole block.
      for (std::size_t k = 0; k < 64; ++k) block[random() % block.size()] = static_cast<char>(random());
      const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
      out.write(block.data(), static_cast<std::streamsize>(chunk));
      context.Update(block.data(), chunk);
      left -= chunk;
    }
    list += FormatFileHashLine(TFileHash{relative, context.Final(), ""}) + "\n";
  }
  std::ofstream(fs::path(folder) / "SHA1SUMS", std::ios::binary) << list;
  std::ofstream(fs::path(folder) / ".complete") << "ok";
}

}  // namespace kiv::bench
