/*
 * Each pool thread takes file indices from the pool until none are left. It hashes each file with
 * one read buffer that it reuses, and hands back to the pool either the digest and opened flag or
 * the exception it raised. Result blocks on the pool for one index at a time.
 */
#include "update/parallelhasher.h"

#include <algorithm>
#include <thread>

namespace kiv {

// The initializer reads paths_.size() rather than paths.size(). That works because paths_ is
// declared before pool_, so it already holds the moved-in vector while the argument is empty.
TParallelHasher::TParallelHasher(std::vector<std::string> paths, unsigned threads)
    : paths_(std::move(paths)), pool_(paths_.size()) {
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  pool_.Start(threads, [this] { Work(); });
}

TParallelHasher::~TParallelHasher() = default;

void TParallelHasher::Work() {
  std::vector<unsigned char> block;  // one per thread, for all its files
  for (std::size_t index; pool_.Take(index);) {
    try {
      THashed result;
      result.Digest = SHA1OfFile(paths_[index], block, &result.Opened);
      pool_.Finish(index, result);
    } catch (...) {
      pool_.Fail(index, std::current_exception());
    }
  }
}

TSHA1Digest TParallelHasher::Result(std::size_t index, bool* opened) {
  const THashed& result = pool_.Wait(index);
  if (opened != nullptr) *opened = result.Opened;
  return result.Digest;
}

}  // namespace kiv
