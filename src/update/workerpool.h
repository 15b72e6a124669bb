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
// runs the body on the caller's thread.
//
// An item finished as ending the batch (a download that failed: the batch
// is of no use any more) stops it: no item is taken any more, the owner's stop procedure runs at once (to cut short
// what is under way) and every Wait() for an item that did not succeed
// answers with the first failure, so that the caller learns of it while
// earlier items may still be stalled. The destructor stops the batch the
// same way and waits for the bodies to return before it joins them.
//
// The creating thread is usually a window's: while it waits (in Wait() or
// the destructor) the owner's pump runs about every kPumpInterval, so that
// the window keeps answering.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/backgroundpriority.h"

namespace kiv {

template <class TResult>
class TWorkerPool {
 public:
  using TProc = std::function<void()>;
  static constexpr std::chrono::milliseconds kPumpInterval{50};

  // `pump`: runs on the waiting thread while it waits (may be empty).
  // `stop`: runs once, on whichever thread stops the batch (a body's after a
  // failure, or the destructor's); it must not block.
  explicit TWorkerPool(std::size_t items, TProc pump = nullptr, TProc stop = nullptr)
      : slots_(items), pump_(std::move(pump)), stop_(std::move(stop)) {}
  ~TWorkerPool() {
    Stop();
    // Grow() adds no thread once stopping_ is set: threads_ stays as it is.
    std::unique_lock lock(mutex_);
    while (ended_ < threads_.size()) PumpWhile(lock, [&] { return ended_ >= threads_.size(); });
    lock.unlock();
    for (std::thread& thread : threads_) thread.join();
  }
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  // Starts up to `threads` threads (never more than items), each running `body`.
  void Start(unsigned threads, TProc body) {
    // Under the lock: a thread started here may call Grow() before the rest are made.
    std::lock_guard lock(mutex_);
    body_ = std::move(body);
    const std::size_t count = std::min<std::size_t>(threads, slots_.size());
    threads_.reserve(count);
    try {
      while (threads_.size() < count) threads_.push_back(StartThreadAtOwnPriority([this] { RunBody(); }));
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
      while (threads_.size() < count) threads_.push_back(StartThreadAtOwnPriority([this] { RunBody(); }));
    } catch (const std::system_error&) {
      // The threads there are do the work.
    } catch (const std::bad_alloc&) {
    }
  }

  // The next item for the calling body; false when there is none left or the pool is stopping.
  bool Take(std::size_t& index) {
    std::lock_guard lock(mutex_);
    if (stopping_ || next_ >= slots_.size()) return false;
    index = next_++;
    return true;
  }

  // `endsBatch`: the item did not succeed (its result tells how) and the
  // batch stops; Wait() for any item that did not succeed answers with it.
  void Finish(std::size_t index, TResult result, bool endsBatch = false) {
    Store(index, std::move(result), nullptr, endsBatch);
  }
  // The item's exception, raised by Wait() for it; the batch goes on.
  void Fail(std::size_t index, std::exception_ptr error) { Store(index, TResult{}, std::move(error), false); }

  // Stops the batch: no item is taken any more and the stop procedure runs (once).
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
    }
    if (stop_) stop_();
  }

  // Waits for the item at `index`, or for an item that ended the batch: the
  // item's result, unless it is not done or ended the batch itself, in which
  // case the first such item's. The exception handed to Fail() for the
  // answered item is raised here.
  const TResult& Wait(std::size_t index) {
    std::unique_lock lock(mutex_);
    if (threads_.empty() && !slots_[index].Done) {
      lock.unlock();
      body_();
      lock.lock();
    }
    const auto answered = [&] { return slots_[index].Done || firstFailure_.has_value(); };
    while (!answered()) PumpWhile(lock, answered);
    const TSlot& own = slots_[index];
    const TSlot& slot = own.Done && !own.EndedBatch ? own : slots_[firstFailure_.value_or(index)];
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
    bool EndedBatch = false;
    TResult Result{};
    std::exception_ptr Error;
  };

  void RunBody() {
    try {
      body_();
    } catch (...) {
      // A body hands its items' errors over itself; anything else must not end the process.
    }
    {
      std::lock_guard lock(mutex_);
      ++ended_;
    }
    finished_.notify_all();
  }

  // One round of waiting (the lock held on entry and on return): the pump
  // first, without the lock, then up to kPumpInterval for `done`.
  template <class TDone>
  void PumpWhile(std::unique_lock<std::mutex>& lock, TDone done) {
    if (pump_) {
      lock.unlock();
      try {
        pump_();
      } catch (...) {
        // The pump only keeps a window answering: its failure does not end the wait.
      }
      lock.lock();
    }
    finished_.wait_for(lock, kPumpInterval, done);
  }

  void Store(std::size_t index, TResult result, std::exception_ptr error, bool endsBatch) {
    bool first = false;
    {
      std::lock_guard lock(mutex_);
      TSlot& slot = slots_[index];
      slot.Result = std::move(result);
      slot.Error = std::move(error);
      slot.EndedBatch = endsBatch;
      slot.Done = true;
      if (endsBatch && !firstFailure_) {
        firstFailure_ = index;
        first = true;
      }
    }
    finished_.notify_all();
    if (first) Stop();
  }

  std::vector<TSlot> slots_;
  TProc pump_;
  TProc stop_;
  TProc body_;
  mutable std::mutex mutex_;
  std::condition_variable finished_;
  std::size_t next_ = 0;  // next item to take, under mutex_
  bool stopping_ = false;
  std::optional<std::size_t> firstFailure_;
  std::size_t ended_ = 0;  // bodies that returned, under mutex_
  std::vector<std::thread> threads_;
};

}  // namespace kiv
