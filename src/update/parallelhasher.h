#pragma once
// TParallelHasher computes the SHA-1 of a batch of files on a bounded number
// of threads, one file per task, while the creating thread takes the results
// in the batch's order (so that the progress it reports keeps its order).
// Work starts in the constructor; the destructor lets the files being read
// finish, skips the rest and joins every thread.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/sha1.h"
#include "update/workerpool.h"

namespace kiv {

class TParallelHasher {
 public:
  // threads == 0: one per processor, at most kMaxThreads; never more than files.
  static constexpr unsigned kMaxThreads = 8;

  explicit TParallelHasher(std::vector<std::string> paths, unsigned threads = 0);
  ~TParallelHasher();
  TParallelHasher(const TParallelHasher&) = delete;
  TParallelHasher& operator=(const TParallelHasher&) = delete;

  // Waits for the file at `index` and gives SHA1OfFile's answer for it
  // (*opened as SHA1OfFile sets it). A read error raised for that file
  // (EOSError) is raised here, to the caller, in the batch's order.
  TSHA1Digest Result(std::size_t index, bool* opened = nullptr);

  std::size_t ThreadCount() const noexcept { return pool_.ThreadCount(); }

 private:
  struct THashed {
    bool Opened = false;
    TSHA1Digest Digest{};
  };
  void Work();

  std::vector<std::string> paths_;
  TWorkerPool<THashed> pool_;  // last: its threads read paths_
};

}  // namespace kiv
