#include "update/parallelhasher.h"

#include <algorithm>
#include <system_error>

namespace kiv {

TParallelHasher::TParallelHasher(std::vector<std::string> paths, unsigned threads)
    : paths_(std::move(paths)), slots_(paths_.size()) {
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  const std::size_t count = std::min<std::size_t>(threads, paths_.size());
  threads_.reserve(count);
  try {
    for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer threads than asked for do the work; with none at all, Result()
    // hashes on the caller's thread.
  }
}

TParallelHasher::~TParallelHasher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  for (std::thread& thread : threads_) thread.join();
}

void TParallelHasher::Work() {
  for (;;) {
    std::size_t index;
    {
      std::lock_guard lock(mutex_);
      if (stopping_ || next_ >= paths_.size()) return;
      index = next_++;
    }
    TSlot result;
    try {
      result.digest = SHA1OfFile(paths_[index], &result.opened);
    } catch (...) {
      result.error = std::current_exception();
    }
    result.done = true;
    {
      std::lock_guard lock(mutex_);
      slots_[index] = std::move(result);
    }
    finished_.notify_all();
  }
}

TSHA1Digest TParallelHasher::Result(std::size_t index, bool* opened) {
  std::unique_lock lock(mutex_);
  if (threads_.empty() && !slots_[index].done) {
    lock.unlock();
    return SHA1OfFile(paths_[index], opened);
  }
  finished_.wait(lock, [&] { return slots_[index].done; });
  const TSlot& slot = slots_[index];
  if (slot.error) std::rethrow_exception(slot.error);
  if (opened != nullptr) *opened = slot.opened;
  return slot.digest;
}

}  // namespace kiv
