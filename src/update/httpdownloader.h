#pragma once
// THTTPDownloader fetches one resource with GET and stores it in a local file.
// On top of the HTTP client it resumes an interrupted transfer with a range
// request, follows redirects, makes a bounded number of attempts with a
// growing pause, and reports its progress as a stream of status events.
//
// The body is written, as it arrives, to a temporary file in the target's
// folder (FileName + "." + a random part + kDownloadTempSuffix, created
// exclusively: two downloads of one target never share it, and nothing
// planted at that name is written through) which replaces FileName only
// when the download succeeded: a failed download leaves FileName untouched
// and removes its temporary file.
//
// DownloadIfDigest may also keep what it received across runs (Partials):
// the body then goes to the content's partial (update/partialdownloads.h)
// instead of a temporary file, stays there when the download fails, and is
// continued by the next call for that content with a range request carrying
// "If-Range:" with the validator of the answer it came from. A server whose
// file changed since answers 200 and the file starts over; one that finds
// the kept part longer than the file (416) gets the whole file asked once
// more. A resumed body of the wrong digest (a planted or damaged start) is
// dropped and the file fetched once more from its first byte.
//
// Limits of one Download call: at most 10 requests; a third redirect answer
// fails; three cut-off answers in a row without a body byte fail. The pause
// after a cut-off answer that delivered bytes is Attempts x 500 ms.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/httpclient.h"
#include "platform/proxysettings.h"
#include "platform/sha1.h"
#include "update/downloadstatus.h"

namespace kiv {

class TDownloadTarget;  // where a download's body goes (httpdownloader.cpp)
class TFolderHandle;

// A download stopped at THTTPDownloader::SizeLimit: the answer went past it,
// or announced a plain body longer than it.
class EDownloadTooLarge : public EDownloadFailed {
 public:
  EDownloadTooLarge(TMessage message, std::int64_t limit, int resultCode)
      : EDownloadFailed(std::move(message), TDownloadStatus::Erro, resultCode), limit_(limit) {}
  std::string ClassName() const override { return "EDownloadTooLarge"; }
  std::int64_t Limit() const noexcept { return limit_; }

 private:
  std::int64_t limit_;
};

// (SocketEvent, CurrentBytes, MaxBytes)
using TProgressMonitor =
    std::function<void(const std::string& socketEvent, std::int64_t currentBytes, std::int64_t maxBytes)>;
// (Status, Value)
using TDownloadMonitor = std::function<void(TDownloadStatus status, const std::string& value)>;
// (Headers): the answer's header lines, a complete block ending with "".
using THeaderMonitor = std::function<void(const std::vector<std::string>& headers)>;
// Blocks for the given number of milliseconds (the pause between attempts).
using TPauseProc = std::function<void(unsigned milliseconds)>;

class THTTPDownloader {
 public:
  static constexpr int kMaxAttempts = 10;
  static constexpr int kMaxEmptyPartials = 3;
  static constexpr int kMaxRedirects = 3;
  static constexpr unsigned kPauseStepMs = 500;
  // Suffix of the temporary file a download writes beside its target.
  static constexpr const char* kDownloadTempSuffix = ".kivdownload";

  THTTPDownloader();
  ~THTTPDownloader();
  THTTPDownloader(const THTTPDownloader&) = delete;
  THTTPDownloader& operator=(const THTTPDownloader&) = delete;

  // Fetches URL and stores the body in FileName (UTF-8 path), creating
  // missing folders and replacing an existing file, only on success. Raises
  // EDownloadFailed when the download fails; file system errors (EOSError)
  // and EConvertError (a non-numeric "Content-Length:") pass through.
  void Download(const std::string& URL, const std::string& FileName);

  // Download for a body whose SHA-1 is known: the body is hashed while it
  // is written, and replaces FileName only when its digest is Expected (no
  // second reading of the file). False, with FileName untouched and the
  // temporary file removed, when the digest differs; Actual holds the body's
  // digest either way. A FileName that another program holds for a moment
  // is waited for up to ReplaceRetryMs. Errors as Download.
  bool DownloadIfDigest(const std::string& URL, const std::string& FileName, const TSHA1Digest& Expected,
                        TSHA1Digest& Actual, unsigned ReplaceRetryMs = 0);

  // Sent with every request of the following calls (see THTTPClient). A 304
  // answer to a request that carries "If-None-Match:" or "If-Modified-Since:"
  // ends Download successfully without touching FileName; NotModified() then
  // tells so.
  std::vector<std::string> RequestHeaders;
  // Offers gzip and deflate (on by default): a server that stores a
  // compressed copy of a file (nginx's gzip_static) or compresses as it sends
  // moves fewer bytes. Everything the downloader checks (size limit, digest,
  // the file it writes) is about the decoded body. A resumed request asks
  // for the plain body ("Accept-Encoding: identity"): the offsets of a range
  // are the plain body's, which is what the file already holds; a resumed
  // answer that comes encoded all the same fails the download.
  bool AcceptCompressed = true;
  // The most body bytes (decoded) a download takes; 0: no limit. An answer
  // that goes past it is cut off before the first byte past it is written,
  // and one that announces a plain body longer than it is refused at its
  // headers; the download fails (EDownloadTooLarge naming the limit), the
  // target untouched.
  std::int64_t SizeLimit = 0;
  // The length an encoded answer announces counts encoded bytes and says
  // little of what its body takes on disk (a few kilobytes of gzip may
  // decode to gigabytes), and an answer without a length says nothing. For
  // such an answer this is called each time the (decoded) body is about to
  // pass its announced length (none: 0) by another kDecodedCheckStep bytes,
  // with that step, before those bytes are written: it may refuse them by
  // raising (no room on the volume), and the download then fails with that
  // exception, the target untouched.
  static constexpr std::int64_t kDecodedCheckStep = std::int64_t{4} << 20;
  std::function<void(std::int64_t bytes)> OnDecodedGrowth;
  bool NotModified() const noexcept { return notModified_; }

  // Same as Download, but returns the body instead of writing a file. For
  // small resources (descriptors): the body is held in memory.
  std::string DownloadToString(const std::string& URL);

  // Value of the first header line of the current answer that contains Name
  // (case-sensitive): the rest of the line after Name, trimmed of blanks and
  // control characters; empty when no line contains Name.
  std::string GetHeaderValue(const std::string& Name) const;

  // Value of the current answer's header line whose field name is Name
  // (case-sensitive, at the start of the line: "Location" is not
  // "Content-Location"), trimmed as GetHeaderValue; empty when there is none.
  std::string GetHeaderField(const std::string& Name) const;

  // Counters of the current (or last) Download call.
  std::int64_t CurrentBytes() const noexcept { return currentBytes_; }  // bytes read from the network
  std::int64_t MaxBytes() const noexcept { return maxBytes_; }          // first "Content-Length:" seen, or -1
  std::int64_t BodyBytes() const noexcept { return bodyBytes_; }        // (decoded) body bytes the target holds
  int Attempts() const noexcept { return attempts_; }
  int EmptyPartials() const noexcept { return emptyPartials_; }
  int Redirects() const noexcept { return redirects_; }

  // The HTTP client (owned). Tests reach its CABundle and time-outs here.
  THTTPClient& HTTPSender() noexcept { return *httpSender_; }
  const THTTPClient& HTTPSender() const noexcept { return *httpSender_; }

  TProgressMonitor OnProgress;
  THeaderMonitor OnHeader;
  TDownloadMonitor OnStatus;

  // Handed to the HTTP client before each download: an empty host means a
  // direct connection (port, user and password are then ignored).
  TProxySettings Proxy;

  // The pause between attempts; SleepMs by default. Tests replace it.
  TPauseProc Pause;

  // When set together with Within, DownloadIfDigest keeps the bodies of
  // answers that announce at least TPartialDownloads::kMinBytes in this
  // folder (the partials' folder, below Within->Path()) across calls and
  // runs, as described above. Borrowed; it must outlive the downloads.
  const TFolderHandle* Partials = nullptr;

  // When set, every FileName lies below Within->Path() (a folder other users
  // may change): the folders it needs are made, and its temporary file
  // created and renamed into place, through handles opened from Within
  // without following links (platform/folderhandle.h), so that a folder
  // swapped for a link is never written through. A FileName elsewhere fails
  // with EOSError. Borrowed; it must outlive the downloads.
  const TFolderHandle* Within = nullptr;

 private:
  void Run(const std::string& URL, TDownloadTarget& target);
  std::string StatusText() const;
  void HeadersChanged(const std::vector<std::string>& headers);
  void SocketStatus(const std::string& event, const std::string& value);
  void Notify(TDownloadStatus status, const std::string& value);

  std::unique_ptr<THTTPClient> httpSender_;
  std::int64_t currentBytes_ = 0;
  std::int64_t maxBytes_ = -1;
  std::int64_t bodyBytes_ = 0;
  int attempts_ = 0;
  int emptyPartials_ = 0;
  int redirects_ = 0;
  bool notModified_ = false;
};

// Lets a downloader keep partial downloads in `folder` while it lives (see
// THTTPDownloader::Partials), then restores what it had.
class TDownloadPartials {
 public:
  TDownloadPartials(THTTPDownloader& downloader, const TFolderHandle* folder)
      : downloader_(downloader), saved_(downloader.Partials) {
    downloader_.Partials = folder;
  }
  ~TDownloadPartials() { downloader_.Partials = saved_; }
  TDownloadPartials(const TDownloadPartials&) = delete;
  TDownloadPartials& operator=(const TDownloadPartials&) = delete;

 private:
  THTTPDownloader& downloader_;
  const TFolderHandle* saved_;
};

// Lets a downloader take at most `limit` body bytes while it lives (see
// THTTPDownloader::SizeLimit), then restores the limit it had.
class TDownloadSizeLimit {
 public:
  TDownloadSizeLimit(THTTPDownloader& downloader, std::int64_t limit)
      : downloader_(downloader), saved_(downloader.SizeLimit) {
    downloader_.SizeLimit = limit;
  }
  ~TDownloadSizeLimit() { downloader_.SizeLimit = saved_; }
  TDownloadSizeLimit(const TDownloadSizeLimit&) = delete;
  TDownloadSizeLimit& operator=(const TDownloadSizeLimit&) = delete;

 private:
  THTTPDownloader& downloader_;
  std::int64_t saved_;
};

}  // namespace kiv
