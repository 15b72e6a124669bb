#pragma once
// The client folder the start benchmarks share: 5,000 files of random bytes,
// 1 GiB in all, in 50 x 7 folders, with its SHA1SUMS and a ".complete" marker
// written last (a folder without it is made again).

#include <cstdint>
#include <string>

namespace kiv::bench {

constexpr int kFiles = 5000;
constexpr std::uint64_t kTotalBytes = 1ull << 30;

// Writes the files, SHA1SUMS and .complete into `folder` (which must not hold
// another client). The same sizes and bytes every time.
void GenerateClient(const std::string& folder);

}  // namespace kiv::bench
