#include "update/paralleldownloads.h"

#include <algorithm>
#include <memory>
#include <system_error>

namespace kiv {

TParallelDownloads::TParallelDownloads(const THTTPDownloader& settings, std::vector<TDownloadJob> jobs,
                                       unsigned replaceRetryMs, unsigned transfers)
    : jobs_(std::move(jobs)), outcomes_(jobs_.size()), done_(jobs_.size(), 0), replaceRetryMs_(replaceRetryMs) {
  settings_.Proxy = settings.Proxy;
  settings_.CABundle = settings.HTTPSender().CABundle;
  settings_.ConnectTimeoutMs = settings.HTTPSender().ConnectTimeoutMs;
  settings_.StallTimeoutSeconds = settings.HTTPSender().StallTimeoutSeconds;
  settings_.Pause = settings.Pause;
  const std::size_t count = std::min<std::size_t>(std::clamp(transfers, 1u, kMaxTransfers), jobs_.size());
  threads_.reserve(count);
  try {
    for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer transfers than asked for; with none at all, Wait() downloads on the caller's thread.
  }
}

TParallelDownloads::~TParallelDownloads() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  for (std::thread& thread : threads_) thread.join();
}

void TParallelDownloads::Work() {
  std::unique_ptr<THTTPDownloader> downloader;
  for (;;) {
    std::size_t index;
    {
      std::lock_guard lock(mutex_);
      if (stopping_ || next_ >= jobs_.size()) return;
      index = next_++;
    }
    TDownloadOutcome outcome;
    try {
      if (!downloader) {
        downloader = std::make_unique<THTTPDownloader>();
        downloader->Proxy = settings_.Proxy;
        downloader->HTTPSender().CABundle = settings_.CABundle;
        downloader->HTTPSender().ConnectTimeoutMs = settings_.ConnectTimeoutMs;
        downloader->HTTPSender().StallTimeoutSeconds = settings_.StallTimeoutSeconds;
        downloader->Pause = settings_.Pause;
      }
      downloader->OnStatus = [&outcome](TDownloadStatus status, const std::string& value) {
        outcome.Events.emplace_back(status, value);
      };
      const TDownloadJob& job = jobs_[index];
      outcome.Matched =
          downloader->DownloadIfDigest(job.URL, job.FileName, job.Expected, outcome.Actual, replaceRetryMs_);
    } catch (...) {
      outcome.Error = std::current_exception();
    }
    if (downloader) downloader->OnStatus = nullptr;
    {
      std::lock_guard lock(mutex_);
      outcomes_[index] = std::move(outcome);
      done_[index] = 1;
    }
    finished_.notify_all();
  }
}

const TDownloadOutcome& TParallelDownloads::Wait(std::size_t index) {
  std::unique_lock lock(mutex_);
  if (threads_.empty() && !done_[index]) {
    lock.unlock();
    Work();  // no thread could be made: this one does the work, in order
    lock.lock();
  }
  finished_.wait(lock, [&] { return done_[index] != 0; });
  return outcomes_[index];
}

}  // namespace kiv
