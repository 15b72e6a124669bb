#pragma once
// TParallelDownloads fetches a batch of listed files on kMaxTransfers
// threads at once. Each thread has its own THTTPDownloader set up like the
// synchroniser's, so every rule of a single download holds for each file:
// temporary file beside the target, digest checked while the body is written
// and before the file is replaced, resumption, redirects, proxy with
// credentials, size checks of encoded answers.
//
// Over HTTPS the threads' requests share the connections of one
// THTTPMultiplexer; over plain HTTP each thread keeps a connection of its
// own. With HTTP/1.1 that is a connection per thread either way, kept alive
// from one file to the next. Once a file came over HTTP/2 (the server
// offered it over TLS), the batch grows to kMaxStreams threads, whose
// requests travel as streams of one connection (two past the multiplexer's
// kStreamsPerConnection): round trips overlap instead of adding up. Each
// thread digests and writes its own bodies.
//
// Before a body is written, the length its answer announces is handed to a
// check of the caller's (on the transfer's thread), which may refuse it by
// raising: that file's outcome then carries the exception.
//
// The caller takes the outcomes in the batch's order (Wait), together with
// the status events of each file, so that the progress it shows keeps the
// order of a sequential run. Work starts in the constructor.
//
// A file that fails (its download raised) ends the batch at once: the
// transfers under way are cancelled (a stalled one too, without waiting for
// its time-out), no file is started any more, and Wait answers for every
// file that did not come whole with that first failure, even while the
// file asked for was still under way. The destructor cancels the same way
// and joins the threads once their transfers ended. While Wait or the
// destructor waits, the caller's pump runs about every
// TWorkerPool::kPumpInterval (a window stays responsive).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/httpmultiplexer.h"
#include "platform/sha1.h"
#include "update/downloadstatus.h"
#include "update/httpdownloader.h"
#include "update/workerpool.h"

namespace kiv {

struct TDownloadJob {
  std::string URL;
  std::string FileName;
  TSHA1Digest Expected{};
  std::int64_t SizeLimit = 0;  // THTTPDownloader::SizeLimit of this file; 0: none
};

struct TDownloadOutcome {
  bool Matched = false;  // the body had the expected digest and replaced FileName
  TSHA1Digest Actual{};
  std::int64_t Bytes = 0;                                       // the body's (decoded) length
  std::vector<std::pair<TDownloadStatus, std::string>> Events;  // in arrival order
  std::exception_ptr Error;                                     // the download's exception, if any
};

// (announced body length in bytes); called from several threads at once.
using TLengthCheck = std::function<void(std::int64_t length)>;

class TParallelDownloads {
 public:
  static constexpr unsigned kMaxTransfers = 4;
  // Small files at a long round trip want many requests under way: a
  // stream is mostly waiting for its answer. Past the multiplexer's
  // kStreamsPerConnection the rest go on one more connection (faster in
  // bench/freshsync than all on one). Each thread holds at most
  // THTTPMultiplexer::kQueuedBodyBytes of received body.
  static constexpr unsigned kMaxStreams = 128;

  // `settings`: proxy, certificate authorities, time-outs, receiving rate
  // and pause are taken from it (it is not used by the threads); its
  // client's Cancel flag, when set, cancels the batch too (seen while the
  // caller waits, at each pump). `transfers`: threads over
  // HTTP/1.1 (at most kMaxTransfers; with fewer the batch never grows).
  // `checkLength` may be empty; it is also
  // the check of an encoded body's growth (THTTPDownloader::OnDecodedGrowth).
  // `pump` may be empty; it runs on the caller's thread.
  TParallelDownloads(const THTTPDownloader& settings, std::vector<TDownloadJob> jobs, unsigned replaceRetryMs,
                     unsigned transfers = kMaxTransfers, TLengthCheck checkLength = nullptr,
                     std::function<void()> pump = nullptr);
  ~TParallelDownloads();
  TParallelDownloads(const TParallelDownloads&) = delete;
  TParallelDownloads& operator=(const TParallelDownloads&) = delete;

  // Waits for the job at `index`.
  const TDownloadOutcome& Wait(std::size_t index);

  // Threads at work now (grows when the server speaks HTTP/2).
  std::size_t Transfers() const { return pool_.ThreadCount(); }

 private:
  struct TSettings {
    TProxySettings Proxy;
    std::string CABundle;
    long ConnectTimeoutMs = 0;
    long StallTimeoutSeconds = 0;
    std::int64_t MaxReceiveBytesPerSecond = 0;
    TPauseProc Pause;
    const TFolderHandle* Within = nullptr;
    const TFolderHandle* Partials = nullptr;
  };
  void Work();
  // The caller's pause between attempts, cut short by a cancellation.
  void PauseUnlessCancelled(unsigned milliseconds) const;
  // The pool's stop procedure: cancels the transfers under way.
  void CancelTransfers() noexcept;

  TSettings settings_;
  std::vector<TDownloadJob> jobs_;
  unsigned replaceRetryMs_;
  TLengthCheck checkLength_;
  unsigned streams_;  // threads once HTTP/2 is seen; 0: the batch stays as it started
  std::atomic<bool> connectionsLimited_{false};  // the multiplexer told once, by the first HTTP/2 transfer
  // Shared by the threads' clients; none when its thread cannot be made
  // (each client then keeps its own connection).
  std::unique_ptr<THTTPMultiplexer> multiplexer_;
  std::atomic<bool> cancelled_{false};  // every client's THTTPClient::Cancel
  TWorkerPool<TDownloadOutcome> pool_;  // last: its threads read the members above
};

}  // namespace kiv
