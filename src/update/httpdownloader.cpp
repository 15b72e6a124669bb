#include "update/httpdownloader.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/resources.h"
#include "platform/asciicase.h"
#include "platform/fileops.h"
#include "platform/fileretry.h"
#include "platform/filewalk.h"
#include "platform/folderhandle.h"
#include "platform/fspath.h"
#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/sha1.h"
#include "platform/sleep.h"
#include "platform/uniquefile.h"
#include "update/partialdownloads.h"

namespace kiv {

// Where the body of the answers goes. Bytes are appended in arrival order;
// Restart drops what was received (a 200 answer to a resumed request carries
// the whole resource again).
class TDownloadTarget {
 public:
  virtual ~TDownloadTarget() = default;
  virtual void Append(const char* data, std::size_t size) = 0;
  virtual void Restart() = 0;
  // An answer that carries the body from its first byte begins: the
  // validator a resumption would send back ("" when it gave none usable) and
  // the length it announces (-1: none).
  virtual void AnswerStarts(const std::string& /*validator*/, std::int64_t /*length*/) {}
  // The validator of the body the target starts with ("" for an empty one).
  virtual std::string StartValidator() const { return std::string(); }
  std::int64_t Size() const noexcept { return size_; }

 protected:
  std::int64_t size_ = 0;
};

namespace {

// Streams the body to a temporary file in the target's folder (FileName, a
// dot, a random part and kDownloadTempSuffix, created exclusively: no other
// writer shares it and no planted link is written through), so that the
// final rename stays on one volume. FileName changes only in Commit; a target
// destroyed without Commit removes its temporary file.
//
// With a partial (UsePartial, only below a Within folder) a large body goes
// to the content's partial instead, which a target destroyed without Commit
// keeps for the next run, unless Abandon was called.
class TFileTarget final : public TDownloadTarget {
 public:
  TFileTarget(const std::string& fileName, const TFolderHandle* within) : fileName_(fileName), within_(within) {}

  ~TFileTarget() override {
    if (committed_) return;
    if (inPartial_ && !abandoned_ && size_ > 0 && !validator_.empty()) {
      // Kept: the next run goes on from here.
      try {
        stream_->Close();
      } catch (...) {
      }
      return;
    }
    Discard();
  }

  void Append(const char* data, std::size_t size) override {
    if (!stream_) Open();
    stream_->Write(data, size);
    if (digest_) digest_->Update(data, size);
    size_ += static_cast<std::int64_t>(size);
  }

  void Restart() override {
    Discard();
    size_ = 0;
    resumed_ = false;
    validator_.clear();
    if (digest_) digest_ = std::make_unique<TSHA1Context>();
  }

  void AnswerStarts(const std::string& validator, std::int64_t length) override {
    if (stream_ || !partial_ || !partial_->Claimed() || validator.empty() || length < TPartialDownloads::kMinBytes)
      return;
    try {
      stream_ = partial_->Create(validator);
      inPartial_ = true;
      validator_ = validator;
    } catch (const Exception&) {
      // The partials' folder refuses: a temporary file as for any download.
      stream_.reset();
      partial_->Remove();
    }
  }

  std::string StartValidator() const override { return validator_; }

  // Hashes the body as it is written (the file starts empty, so the bytes
  // hashed are always the file's bytes, resumed answers included).
  void HashBody() { digest_ = std::make_unique<TSHA1Context>(); }
  TSHA1Digest BodyDigest() { return digest_->Final(); }

  // Keeps large bodies of the content `digest` in `folder`'s partials.
  void UsePartial(const TFolderHandle& folder, const TSHA1Digest& digest) {
    if (within_ != nullptr) partial_ = std::make_unique<TPartialDownload>(folder, digest);
  }

  // Starts from the kept partial, when there is a usable one no longer than
  // `maxBytes` (0: no bound): its bytes are read back and hashed (after
  // HashBody), and the body goes on after them.
  void ResumeKept(std::int64_t maxBytes) {
    if (!partial_ || !partial_->Claimed()) return;
    std::string validator;
    std::unique_ptr<TFileStream> kept = partial_->Open(validator, maxBytes);
    if (!kept) return;
    std::int64_t size = 0;
    try {
      std::vector<char> block(kSHA1FileBlock);
      for (std::size_t got; (got = kept->Read(block.data(), block.size())) > 0;) {
        if (digest_) digest_->Update(block.data(), got);
        size += static_cast<std::int64_t>(got);
      }
      // The bytes that follow go after the ones hashed, whatever the file grew to meanwhile.
      kept->Seek(size);
    } catch (const Exception&) {
      kept.reset();
      partial_->Remove();
      if (digest_) digest_ = std::make_unique<TSHA1Context>();
      return;
    }
    if (size == 0 || (maxBytes > 0 && size > maxBytes)) {
      kept.reset();
      partial_->Remove();
      if (digest_) digest_ = std::make_unique<TSHA1Context>();
      return;
    }
    stream_ = std::move(kept);
    inPartial_ = true;
    resumed_ = true;
    validator_ = validator;
    size_ = size;
  }

  // The body started with bytes of an earlier run (and no answer since
  // started it over).
  bool Resumed() const noexcept { return resumed_; }
  // The body is of no use: the partial goes too.
  void Abandon() noexcept { abandoned_ = true; }

  void Commit(unsigned retryTimeoutMs = 0) {
    if (!stream_) Open();  // an empty body still makes an (empty) file
    stream_->Close();
    if (inPartial_) {
      Locate();
      MoveReplacingRetrying(partial_->Folder(), partial_->Name(), Folder(), leaf_, retryTimeoutMs);
      committed_ = true;
      partial_->RemoveValidator();
      return;
    }
    if (within_ != nullptr) {
      // In the folder the temporary file was made in: its handle was held
      // all along, whatever became of the names on the way.
      MoveReplacingRetrying(Folder(), tempLeaf_, Folder(), leaf_, retryTimeoutMs);
    } else if (retryTimeoutMs > 0) {
      MoveFileReplacingRetrying(stream_->FileName(), fileName_, retryTimeoutMs);
    } else {
      MoveFileReplacing(stream_->FileName(), fileName_);
    }
    committed_ = true;
  }

 private:
  const TFolderHandle& Folder() const { return folder_.Valid() ? folder_ : *within_; }

  void Open() {
    // A file system error, as every other of a download.
    try {
      if (within_ != nullptr) {
        OpenWithin();
        return;
      }
      // A folder that cannot be created is reported by the creation that follows.
      const std::string folder = ExtractFileDir(fileName_);
      if (!folder.empty()) ForceDirectories(folder);
      // LongPath: a client path may pass MAX_PATH on Windows.
      stream_ = CreateUniqueFile(LongPath(fileName_) + ".", THTTPDownloader::kDownloadTempSuffix);
    } catch (const EFCreateError& error) {
      const unsigned long code = LastOSErrorCode();
      throw EOSError(error.Said(), code);
    }
  }

  // The folder below within_ that will hold the file (made through handles), and its leaf name.
  void Locate() {
    if (!leaf_.empty()) return;
    const std::string relative = RelativeBelow(within_->Path(), fileName_);
    if (relative.empty())
      RaiseOSError(MessageOf(swriteoutsidefolder, {fileName_, within_->Path()}), InvalidNameErrorCode());
    const std::size_t slash = relative.rfind('/');
    if (slash != std::string::npos && !folder_.Valid()) folder_ = within_->MakeFolders(relative.substr(0, slash));
    leaf_ = relative.substr(slash == std::string::npos ? 0 : slash + 1);
  }

  void OpenWithin() {
    Locate();
    tempLeaf_ = leaf_ + "." + RandomNamePart() + THTTPDownloader::kDownloadTempSuffix;
    stream_ = Folder().CreateNew(tempLeaf_);
  }

  void Discard() noexcept {
    if (!stream_) return;
    const std::string tempName = stream_->FileName();
    try {
      stream_->Close();
    } catch (...) {
    }
    stream_.reset();
    if (inPartial_) {
      inPartial_ = false;
      try {
        partial_->Remove();
      } catch (...) {
      }
      return;
    }
    unsigned long ignored = 0;
    if (within_ != nullptr) {
      Folder().TryDelete(tempLeaf_, ignored);
    } else {
      TryDeleteFile(tempName, ignored);
    }
  }

  std::string fileName_;
  const TFolderHandle* within_;
  TFolderHandle folder_;  // the folder below within_ that holds the file; none: within_ itself
  std::string leaf_, tempLeaf_;
  std::unique_ptr<TFileStream> stream_;
  std::unique_ptr<TSHA1Context> digest_;
  bool committed_ = false;
  std::unique_ptr<TPartialDownload> partial_;
  bool inPartial_ = false;  // stream_ is the partial
  bool resumed_ = false;
  bool abandoned_ = false;
  std::string validator_;  // of the answer the body came from
};

class TStringTarget final : public TDownloadTarget {
 public:
  void Append(const char* data, std::size_t size) override {
    text_.append(data, size);
    size_ += static_cast<std::int64_t>(size);
  }
  void Restart() override {
    text_.clear();
    size_ = 0;
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// Unhooks the client's notifications when a download ends: they refer to the
// download's own state.
class TClientHooks {
 public:
  explicit TClientHooks(THTTPClient& client) : client_(client) {}
  ~TClientHooks() {
    client_.OnBody = nullptr;
    client_.OnHeadersChange = nullptr;
    client_.OnStatus = nullptr;
  }
  TClientHooks(const TClientHooks&) = delete;
  TClientHooks& operator=(const TClientHooks&) = delete;

 private:
  THTTPClient& client_;
};

// Raised from the body notification to abort an answer with the wrong range.
struct TWrongRange {};
// Raised from the body notification to abort an answer past SizeLimit.
struct TTooLarge {};
// Raised from the body notification to abort an encoded answer to a resumed request.
struct TEncodedRange {};

// The value of the answer's header field `name` (lower case, with the
// colon; any letter case in the answer), or "".
std::string FieldValue(const std::vector<std::string>& headers, std::string_view name) {
  for (const std::string& line : headers) {
    if (line.size() >= name.size() && EqualsIgnoringCase(std::string_view(line).substr(0, name.size()), name)) {
      const std::size_t begin = line.find_first_not_of(" \t", name.size());
      return begin == std::string::npos ? std::string() : line.substr(begin);
    }
  }
  return std::string();
}

// The body comes in a content coding (gzip, deflate): its bytes on the wire
// are not the resource's.
bool IsEncoded(const std::vector<std::string>& headers) {
  const std::string coding = FieldValue(headers, "content-encoding:");
  return !coding.empty() && !EqualsIgnoringCase(coding, "identity");
}

// The value of the answer's "Content-Range" header (any letter case), or "".
std::string ContentRange(const std::vector<std::string>& headers) { return FieldValue(headers, "content-range:"); }

// False only when the answer names a range ("bytes <first>-<last>/<size>")
// that does not start at `offset`.
bool RangeStartsAt(const std::vector<std::string>& headers, std::int64_t offset) {
  const std::string range = ContentRange(headers);
  constexpr std::string_view kUnit = "bytes ";
  if (range.compare(0, kUnit.size(), kUnit) != 0) return true;
  std::int64_t first = 0;
  const char* begin = range.data() + kUnit.size();
  const auto [end, ec] = std::from_chars(begin, range.data() + range.size(), first);
  if (ec != std::errc() || end == begin) return true;
  return first == offset;
}

// The answer's "Content-Length" (any letter case), or -1.
std::int64_t AnnouncedLength(const std::vector<std::string>& headers) {
  const std::string text = FieldValue(headers, "content-length:");
  std::int64_t value = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : -1;
}

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

// What a resumed request sends back in "If-Range:" for the answer: its ETag
// when strong (a weak one may not be used with ranges), else its
// Last-Modified date; "" when it has neither fit to send.
std::string ResumeValidator(const std::vector<std::string>& headers) {
  const std::string tag = FieldValue(headers, "etag:");
  if (!tag.empty() && tag.front() == '"' && TPartialDownloads::IsUsableValidator(tag)) return tag;
  const std::string date = FieldValue(headers, "last-modified:");
  return TPartialDownloads::IsUsableValidator(date) ? date : std::string();
}

}  // namespace

THTTPDownloader::THTTPDownloader() : httpSender_(std::make_unique<THTTPClient>()) { Pause = &SleepMs; }

THTTPDownloader::~THTTPDownloader() = default;

void THTTPDownloader::Download(const std::string& URL, const std::string& FileName) {
  TFileTarget target(FileName, Within);
  Run(URL, target);
  if (!notModified_) target.Commit();
}

bool THTTPDownloader::DownloadIfDigest(const std::string& URL, const std::string& FileName, const TSHA1Digest& Expected,
                                       TSHA1Digest& Actual, unsigned ReplaceRetryMs) {
  // A kept start of the wrong content (damaged, or planted by another user)
  // costs one more download from the first byte, never more.
  for (bool fromStart = false;; fromStart = true) {
    TFileTarget target(FileName, Within);
    target.HashBody();
    if (Partials != nullptr) {
      target.UsePartial(*Partials, Expected);
      if (!fromStart) target.ResumeKept(SizeLimit);
    }
    Run(URL, target);
    Actual = target.BodyDigest();
    if (Actual == Expected) {
      target.Commit(ReplaceRetryMs);
      return true;
    }
    target.Abandon();  // the target removes its file
    if (fromStart || !target.Resumed()) return false;
  }
}

std::string THTTPDownloader::DownloadToString(const std::string& URL) {
  TStringTarget target;
  Run(URL, target);
  return target.Take();
}

std::string THTTPDownloader::GetHeaderValue(const std::string& Name) const {
  for (const std::string& line : httpSender_->Headers()) {
    const std::size_t pos = line.find(Name);
    if (pos == std::string::npos) continue;
    std::string value = line.substr(pos + Name.size(), 65535);
    std::size_t begin = 0;
    while (begin < value.size() && IsBlankOrControl(value[begin])) ++begin;
    std::size_t end = value.size();
    while (end > begin && IsBlankOrControl(value[end - 1])) --end;
    return value.substr(begin, end - begin);
  }
  return std::string();
}

std::string THTTPDownloader::GetHeaderField(const std::string& Name) const {
  for (const std::string& line : httpSender_->Headers()) {
    if (line.size() <= Name.size() || line.compare(0, Name.size(), Name) != 0 || line[Name.size()] != ':') continue;
    std::size_t begin = Name.size() + 1;
    std::size_t end = std::min(line.size(), begin + 65535);
    while (begin < end && IsBlankOrControl(line[begin])) ++begin;
    while (end > begin && IsBlankOrControl(line[end - 1])) --end;
    return line.substr(begin, end - begin);
  }
  return std::string();
}

std::string THTTPDownloader::StatusText() const {
  std::string text = std::to_string(httpSender_->ResultCode()) + " " + httpSender_->ResultString();
  if (httpSender_->SocketErrorCode() != 0) text += " " + httpSender_->SocketErrorDescription();
  return text;
}

void THTTPDownloader::Notify(TDownloadStatus status, const std::string& value) {
  if (OnStatus) OnStatus(status, value);
}

void THTTPDownloader::HeadersChanged(const std::vector<std::string>& headers) {
  if (headers.empty() || !headers.back().empty()) return;  // the block is not complete yet
  if (maxBytes_ == -1) {
    const std::string text = GetHeaderValue("Content-Length:");
    if (!text.empty()) {
      std::int64_t value = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (ec != std::errc() || end != text.data() + text.size()) {
        throw EConvertError(MessageOf(sinvalidlength, {text}));
      }
      maxBytes_ = value;
    }
  }
  if (OnHeader) OnHeader(headers);
}

void THTTPDownloader::SocketStatus(const std::string& event, const std::string& value) {
  if (event == THTTPClient::kReadCountEvent) {
    std::int64_t count = 0;
    std::from_chars(value.data(), value.data() + value.size(), count);
    currentBytes_ += count;
  }
  if (OnProgress) OnProgress(event + " Value:" + value, currentBytes_, maxBytes_);
}

void THTTPDownloader::Run(const std::string& URL, TDownloadTarget& target) {
  currentBytes_ = 0;
  maxBytes_ = -1;
  bodyBytes_ = 0;
  attempts_ = 0;
  emptyPartials_ = 0;
  redirects_ = 0;
  notModified_ = false;

  THTTPClient& http = *httpSender_;
  const bool conditional = std::any_of(RequestHeaders.begin(), RequestHeaders.end(), [](const std::string& line) {
    return line.rfind("If-None-Match:", 0) == 0 || line.rfind("If-Modified-Since:", 0) == 0;
  });
  TClientHooks hooks(http);
  http.OnStatus = [this](const std::string& event, const std::string& value) { SocketStatus(event, value); };
  http.OnHeadersChange = [&](const std::vector<std::string>& headers) {
    // A plain body announced past the limit is refused before it starts:
    // waiting for its first byte past the limit may take long.
    const int code = http.ResultCode();
    if (SizeLimit > 0 && !headers.empty() && headers.back().empty() && (code == 200 || code == 206) &&
        !IsEncoded(headers) && AnnouncedLength(headers) > SizeLimit - (code == 206 ? target.Size() : 0))
      throw TTooLarge();
    HeadersChanged(headers);
  };
  http.Proxy = Proxy;

  // A 200 answer carries the whole resource: what an earlier, cut-off answer
  // delivered is dropped before its first byte is stored. A 206 answer whose
  // range does not start where the file stands would corrupt it: its body is
  // not stored and the download fails.
  bool answerStarted = false;
  std::string wrongRange;
  // Sent back with every range request: a server whose resource changed
  // since answers with all of the new one (200) instead of a piece of it.
  std::string validator = target.StartValidator();
  // A kept start longer than the resource (416) is dropped once.
  bool rangeRefused = false;
  // An encoded answer, or one without a length: decoded body size up to
  // which OnDecodedGrowth agreed.
  bool encoded = false;
  bool unannounced = false;
  std::int64_t agreedSize = 0;
  http.OnBody = [&](const char* data, std::size_t size) {
    const int code = http.ResultCode();
    if (code != 200 && code != 206) return;  // the body of a redirect or an error page
    if (!answerStarted) {
      answerStarted = true;
      if (code == 200 && target.Size() > 0) target.Restart();
      if (code == 200) {
        validator = ResumeValidator(http.Headers());
        target.AnswerStarts(validator, AnnouncedLength(http.Headers()));
      }
      encoded = IsEncoded(http.Headers());
      if (code == 206 && encoded) throw TEncodedRange();
      unannounced = AnnouncedLength(http.Headers()) < 0;
      if (code == 206 && !RangeStartsAt(http.Headers(), target.Size())) {
        wrongRange = ContentRange(http.Headers());
        throw TWrongRange();
      }
      agreedSize = target.Size() + std::max<std::int64_t>(0, AnnouncedLength(http.Headers()));
    }
    const std::int64_t after = target.Size() + static_cast<std::int64_t>(size);
    if (SizeLimit > 0 && after > SizeLimit) throw TTooLarge();
    for (; (encoded || unannounced) && OnDecodedGrowth && after > agreedSize; agreedSize += kDecodedCheckStep)
      OnDecodedGrowth(kDecodedCheckStep);
    target.Append(data, size);
    bodyBytes_ = target.Size();
  };

  std::string url = URL;
  bool success = false;
  do {
    http.Clear();
    // The offsets of a range are the plain body's: a resumed request asks for it plain.
    http.RangeStart = target.Size();
    http.RequestHeaders = RequestHeaders;
    if (target.Size() > 0 && !validator.empty()) http.RequestHeaders.push_back("If-Range: " + validator);
    http.AcceptCompressed = AcceptCompressed && target.Size() == 0;
    answerStarted = false;
    ++attempts_;
    Notify(TDownloadStatus::Iniciado, std::to_string(attempts_));
    try {
      http.HTTPMethod("GET", url);
    } catch (const TWrongRange&) {
      const std::string text = StatusText() + " Content-Range: " + wrongRange;
      Notify(TDownloadStatus::Erro, text);
      throw EDownloadFailed(text, TDownloadStatus::Erro, http.ResultCode());
    } catch (const TEncodedRange&) {
      const TMessage text =
          MessageOf(sencodedcontinuation, {StatusText(), FieldValue(http.Headers(), "content-encoding:")});
      Notify(TDownloadStatus::Erro, text.Text());
      throw EDownloadFailed(text, TDownloadStatus::Erro, http.ResultCode());
    } catch (const TTooLarge&) {
      const TMessage text = MessageOf(sresponsetoolarge, {StatusText(), std::to_string(SizeLimit)});
      Notify(TDownloadStatus::Erro, text.Text());
      throw EDownloadTooLarge(text, SizeLimit, http.ResultCode());
    }
    const int code = http.ResultCode();
    if (code == 200 || code == 206) {
      if (http.SocketErrorCode() == 0) {
        // A complete, empty 200 answer to a resumed request: the resource is empty now.
        if (code == 200 && !answerStarted && target.Size() > 0) target.Restart();
        Notify(TDownloadStatus::Concluido, std::to_string(target.Size()));
        success = true;
      } else {
        if (answerStarted) {
          emptyPartials_ = 0;
          if (Pause) Pause(static_cast<unsigned>(attempts_) * kPauseStepMs);
        } else {
          ++emptyPartials_;
        }
        Notify(TDownloadStatus::Parcial, std::to_string(target.Size()));
      }
    } else if (code == 416 && target.Size() > 0 && !rangeRefused) {
      // Asked from past the resource's end: what the target holds is not its start.
      rangeRefused = true;
      target.Restart();
      validator.clear();
      Notify(TDownloadStatus::Parcial, "0");
    } else if (code == 304 && conditional && http.SocketErrorCode() == 0) {
      notModified_ = true;
      Notify(TDownloadStatus::Concluido, "0");
      success = true;
    } else if (code >= 300 && code <= 399) {
      ++redirects_;
      // The field itself: "Content-Location:" also holds "Location:".
      url = GetHeaderField("Location");
      Notify(TDownloadStatus::Redirecionado, url);
    } else if (code == 401 || code == 407) {
      Notify(TDownloadStatus::Autenticacao_Requerida, GetHeaderValue("Authenticate:"));
      // A proxy's refusal says what it offered and what was answered, so
      // that a scheme this program cannot speak is told from a wrong
      // password. The request is not repeated: the user decides.
      std::string text = StatusText();
      if (code == 407 && !http.Proxy.Host.empty())
        text += " (" + DescribeProxyAuthentication(http.ProxyAuthOffered(), http.ProxyAuthTried()) + ")";
      throw EDownloadFailed(text, TDownloadStatus::Autenticacao_Requerida, code);
    } else {
      const std::string text = StatusText();
      Notify(TDownloadStatus::Erro, text);
      throw EDownloadFailed(text, TDownloadStatus::Erro, code);
    }
  } while (!success && attempts_ < kMaxAttempts && emptyPartials_ < kMaxEmptyPartials && redirects_ < kMaxRedirects);

  bodyBytes_ = target.Size();
  if (!success) {
    const std::string text = StatusText();
    Notify(TDownloadStatus::Erro, text);
    throw EDownloadFailed(text, TDownloadStatus::Erro, http.ResultCode());
  }
}

}  // namespace kiv
