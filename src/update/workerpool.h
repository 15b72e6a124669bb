#pragma once
// TWorkerPool runs a batch of numbered items on a bounded number of threads,
// one item per task in the batch's order, while the creating thread takes the
// results in that order (so that the progress it reports keeps the order of a
// sequential run).
//
// Each thread runs the owner's body once: the body takes items with Take()
// until it answers false and hands each one's result to Finish() or its
// exception to Fail(). A body keeps what it likes from one item to the next
// (a connection, say). Start() is called once the owner's members that the
// body reads are ready; when no thread can be made at all, the first Wait()
// runs the body on the caller's thread. The destructor lets the items under
// way finish, skips the rest and joins every thread; so an owner declares its
// pool after everything the body uses.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kiv {

template <class TResult>
class TWorkerPool {
 public:
  explicit TWorkerPool(std::size_t items) : slots_(items) {}
  ~TWorkerPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    // Grow() adds no thread once stopping_ is set: threads_ stays as it is.
    for (std::thread& thread : threads_) thread.join();
  }
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  // Starts up to `threads` threads (never more than items), each running `body`.
  void Start(unsigned threads, std::function<void()> body) {
    body_ = std::move(body);
    const std::size_t count = std::min<std::size_t>(threads, slots_.size());
    threads_.reserve(count);
    try {
      for (std::size_t i = 0; i < count; ++i) threads_.emplace_back(body_);
    } catch (const std::system_error&) {
      // Fewer threads than asked for do the work; with none, Wait() does it.
    }
  }

  // Adds threads, each running the body given to Start(), up to `threads`
  // in all (never more than items). May be called from a body; does nothing
  // once the pool is stopping.
  void Grow(unsigned threads) {
    std::lock_guard lock(mutex_);
    if (stopping_ || threads_.empty()) return;
    const std::size_t count = std::min<std::size_t>(threads, slots_.size());
    try {
      while (threads_.size() < count) threads_.emplace_back(body_);
    } catch (const std::system_error&) {
      // The threads there are do the work.
    }
  }

  // The next item for the calling body; false when there is none left or the pool is stopping.
  bool Take(std::size_t& index) {
    std::lock_guard lock(mutex_);
    if (stopping_ || next_ >= slots_.size()) return false;
    index = next_++;
    return true;
  }

  void Finish(std::size_t index, TResult result) { Store(index, std::move(result), nullptr); }
  void Fail(std::size_t index, std::exception_ptr error) { Store(index, TResult{}, std::move(error)); }

  // Waits for the item at `index`; the exception handed to Fail() for it is raised here.
  const TResult& Wait(std::size_t index) {
    std::unique_lock lock(mutex_);
    if (threads_.empty() && !slots_[index].Done) {
      lock.unlock();
      body_();
      lock.lock();
    }
    finished_.wait(lock, [&] { return slots_[index].Done; });
    const TSlot& slot = slots_[index];
    if (slot.Error) std::rethrow_exception(slot.Error);
    return slot.Result;
  }

  std::size_t ThreadCount() const {
    std::lock_guard lock(mutex_);
    return threads_.size();
  }

 private:
  struct TSlot {
    bool Done = false;
    TResult Result{};
    std::exception_ptr Error;
  };

  void Store(std::size_t index, TResult result, std::exception_ptr error) {
    {
      std::lock_guard lock(mutex_);
      TSlot& slot = slots_[index];
      slot.Result = std::move(result);
      slot.Error = std::move(error);
      slot.Done = true;
    }
    finished_.notify_all();
  }

  std::vector<TSlot> slots_;
  std::function<void()> body_;
  mutable std::mutex mutex_;
  std::condition_variable finished_;
  std::size_t next_ = 0;  // next item to take, under mutex_
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kiv
