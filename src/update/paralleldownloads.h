#pragma once
// TParallelDownloads fetches a batch of listed files on up to kMaxTransfers
// threads at once. Each thread has its own THTTPDownloader (one connection,
// kept alive from one file to the next) set up like the synchroniser's, so
// every rule of a single download holds for each file: temporary file beside
// the target, digest checked while the body is written and before the file
// is replaced, resumption, redirects, proxy with credentials.
//
// Before a body is written, the length its answer announces is handed to a
// check of the caller's (on the transfer's thread), which may refuse it by
// raising: that file's outcome then carries the exception.
//
// The caller takes the outcomes in the batch's order (Wait), together with
// the status events of each file, so that the progress it shows keeps the
// order of a sequential run. Work starts in the constructor; the destructor
// lets the transfers under way finish, skips the rest and joins the threads.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sha1.h"
#include "update/downloadstatus.h"
#include "update/httpdownloader.h"
#include "update/workerpool.h"

namespace kiv {

struct TDownloadJob {
  std::string URL;
  std::string FileName;
  TSHA1Digest Expected{};
};

struct TDownloadOutcome {
  bool Matched = false;  // the body had the expected digest and replaced FileName
  TSHA1Digest Actual{};
  std::vector<std::pair<TDownloadStatus, std::string>> Events;  // in arrival order
  std::exception_ptr Error;                                     // the download's exception, if any
};

// (announced body length in bytes); called from several threads at once.
using TLengthCheck = std::function<void(std::int64_t length)>;

class TParallelDownloads {
 public:
  static constexpr unsigned kMaxTransfers = 4;

  // `settings`: proxy, certificate authorities, time-outs and pause are taken
  // from it (it is not used by the threads). `checkLength` may be empty.
  TParallelDownloads(const THTTPDownloader& settings, std::vector<TDownloadJob> jobs, unsigned replaceRetryMs,
                     unsigned transfers = kMaxTransfers, TLengthCheck checkLength = nullptr);
  ~TParallelDownloads();
  TParallelDownloads(const TParallelDownloads&) = delete;
  TParallelDownloads& operator=(const TParallelDownloads&) = delete;

  // Waits for the job at `index`.
  const TDownloadOutcome& Wait(std::size_t index);

 private:
  struct TSettings {
    TProxySettings Proxy;
    std::string CABundle;
    long ConnectTimeoutMs = 0;
    long StallTimeoutSeconds = 0;
    TPauseProc Pause;
  };
  void Work();

  TSettings settings_;
  std::vector<TDownloadJob> jobs_;
  unsigned replaceRetryMs_;
  TLengthCheck checkLength_;
  TWorkerPool<TDownloadOutcome> pool_;  // last: its threads read the members above
};

}  // namespace kiv
