/*
 * Runs a batch of download jobs on a TWorkerPool, each worker thread looping in Work with a
 * THTTPDownloader of its own. The downloaders are built from settings copied at construction.
 * HTTPS jobs share one multiplexer, and the first HTTP/2 answer lets the pool grow to streams_
 * threads. Cancellation runs through cancelled_, which every worker's client watches. It is set by
 * the pool's stop procedure, or at a pump once the caller's own cancel flag is seen. Each outcome
 * is handed to the pool under its index and read with Wait.
 */
#include "update/paralleldownloads.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "update/staging.h"

namespace kiv {

TParallelDownloads::TParallelDownloads(const THTTPDownloader& settings, std::vector<TDownloadJob> jobs,
                                       unsigned replaceRetryMs, unsigned transfers, TLengthCheck checkLength,
                                       std::function<void()> pump)
    : jobs_(std::move(jobs)),
      replaceRetryMs_(replaceRetryMs),
      checkLength_(std::move(checkLength)),
      streams_(transfers >= kMaxTransfers ? kMaxStreams : 0),
      pool_(jobs_.size(),
            [this, pump = std::move(pump), outside = settings.HTTPSender().Cancel] {
              // Runs on the caller's thread; the caller's flag is passed on once, since cancelled_
              // then stays set.
              if (outside != nullptr && outside->load() && !cancelled_) CancelTransfers();
              if (pump) pump();
            },
            [this] { CancelTransfers(); }) {
  // Copied so that the worker threads never read `settings`.
  settings_.Proxy = settings.Proxy;
  settings_.CABundle = settings.HTTPSender().CABundle;
  settings_.ConnectTimeoutMs = settings.HTTPSender().ConnectTimeoutMs;
  settings_.StallTimeoutSeconds = settings.HTTPSender().StallTimeoutSeconds;
  settings_.MaxReceiveBytesPerSecond = settings.HTTPSender().MaxReceiveBytesPerSecond;
  settings_.Pause = settings.Pause;
  settings_.Within = settings.Within;
  settings_.Partials = settings.Partials;
  // Failing to make the multiplexer is not an error: it stays null, and every transfer gets
  // nullptr and keeps its own connection.
  try {
    multiplexer_ = std::make_unique<THTTPMultiplexer>();
  } catch (const std::system_error&) {
  } catch (const EHTTPClientError&) {
  }
  // Started last, once every member the workers read is set; transfers 0 becomes 1 and 9 becomes
  // 4.
  pool_.Start(std::clamp(transfers, 1u, kMaxTransfers), [this] { Work(); });
}

TParallelDownloads::~TParallelDownloads() = default;

void TParallelDownloads::CancelTransfers() noexcept {
  cancelled_ = true;
  // Wakes the multiplexer so that transfers waiting in it see the flag.
  if (multiplexer_) multiplexer_->Wake();
}

void TParallelDownloads::PauseUnlessCancelled(unsigned milliseconds) const {
  if (!settings_.Pause) return;
  // In short steps: a batch that ends must not wait for a pause of seconds.
  constexpr unsigned kStepMs = 100;
  // 250 ms is paused as 100, 100 and 50, and the pause stops before the next step once cancelled.
  while (milliseconds > 0 && !cancelled_) {
    const unsigned step = std::min(milliseconds, kStepMs);
    settings_.Pause(step);
    milliseconds -= step;
  }
}

void TParallelDownloads::Work() {
  std::unique_ptr<THTTPDownloader> downloader;
  // Each worker takes indices until the pool has none left or has stopped.
  for (std::size_t index; pool_.Take(index);) {
    TDownloadOutcome outcome;
    try {
      // Made once per thread and reused, so its connection stays alive from one file to the next.
      if (!downloader) {
        downloader = std::make_unique<THTTPDownloader>();
        downloader->Proxy = settings_.Proxy;
        downloader->HTTPSender().CABundle = settings_.CABundle;
        downloader->HTTPSender().ConnectTimeoutMs = settings_.ConnectTimeoutMs;
        downloader->HTTPSender().StallTimeoutSeconds = settings_.StallTimeoutSeconds;
        downloader->HTTPSender().MaxReceiveBytesPerSecond = settings_.MaxReceiveBytesPerSecond;
        downloader->Pause = [this](unsigned milliseconds) { PauseUnlessCancelled(milliseconds); };
        downloader->HTTPSender().Cancel = &cancelled_;
        downloader->Within = settings_.Within;
        downloader->Partials = settings_.Partials;
        downloader->OnDecodedGrowth = checkLength_;
        if (checkLength_) {
          THTTPDownloader& self = *downloader;
          // A negative announced length (unknown) is not checked here.
          downloader->OnHeader = [this, &self](const std::vector<std::string>& headers) {
            const std::int64_t length = AnnouncedBodyLength(self.HTTPSender().ResultCode(), headers);
            if (length >= 0) checkLength_(length);
          };
        }
      }
      downloader->OnStatus = [&outcome](TDownloadStatus status, const std::string& value) {
        outcome.Events.emplace_back(status, value);
      };
      const TDownloadJob& job = jobs_[index];
      // Only HTTPS can bring HTTP/2. A plain-HTTP transfer keeps its own
      // connection and runs on this thread. Either way this thread hashes
      // and writes its body.
      downloader->HTTPSender().Multiplexer = job.URL.rfind("https:", 0) == 0 ? multiplexer_.get() : nullptr;
      downloader->SizeLimit = job.SizeLimit;
      outcome.Matched =
          downloader->DownloadIfDigest(job.URL, job.FileName, job.Expected, outcome.Actual, replaceRetryMs_);
      outcome.Bytes = downloader->BodyBytes();
    } catch (...) {
      // Any exception, of any type, becomes the outcome's error instead of leaving the thread.
      outcome.Error = std::current_exception();
    }
    if (downloader) {
      downloader->OnStatus = nullptr;
      // An HTTPVersion of 20 or more means the transfer came over HTTP/2.
      if (multiplexer_ && streams_ > 0 && downloader->HTTPSender().HTTPVersion() >= 20) {
        // Before the batch grows past one connection's streams: the rest share one more.
        if (!connectionsLimited_.exchange(true))
          multiplexer_->LimitConnectionsPerServer(
              (streams_ + THTTPMultiplexer::kStreamsPerConnection - 1) / THTTPMultiplexer::kStreamsPerConnection);
        pool_.Grow(streams_);
      }
    }
    const bool failed = static_cast<bool>(outcome.Error);
    // A failed outcome lets the pool end the batch and answer the remaining waits with it.
    pool_.Finish(index, std::move(outcome), failed);
  }
}

const TDownloadOutcome& TParallelDownloads::Wait(std::size_t index) { return pool_.Wait(index); }

}  // namespace kiv
