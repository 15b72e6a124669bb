#pragma once
// The HTTP client the downloader talks through: one libcurl easy handle, reused
// for every request so that connections to the same server are kept alive.
// One request at a time; the answer's status line, header lines and body are
// handed over raw so that the caller decides what they mean (redirects,
// authentication challenges and resumption are the caller's business: the
// client follows no redirect and never retries on its own, except for the
// proxy's authentication hand-shake).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"
#include "platform/proxysettings.h"

namespace kiv {

// "offered Basic, NTLM; tried NTLM" for a proxy's refusal, in the user's
// language; names schemes only.
std::string DescribeProxyAuthentication(const std::vector<std::string>& offered, const std::vector<std::string>& tried);

// libcurl could not be set up (out of memory, a missing feature).
KIV_DECLARE_EXCEPTION(EHTTPClientError, Exception);

// The request was cut short because its caller's cancel flag turned true.
KIV_DECLARE_EXCEPTION(ETransferCancelled, Exception);

class THTTPMultiplexer;

class THTTPClient {
 public:
  // Receives the answer's body as it arrives. May raise: the transfer is then
  // aborted and the exception leaves HTTPMethod unchanged.
  using TBodyWriter = std::function<void(const char* data, std::size_t size)>;
  // Called after every header line added to Headers() (also the empty line
  // that ends a header block). May raise, like TBodyWriter.
  using THeaderNotify = std::function<void(const std::vector<std::string>& headers)>;
  // Socket status notification: event name and value text. The event
  // "HR_ReadCount" reports bytes read from the network, the count in decimal.
  using TStatusNotify = std::function<void(const std::string& event, const std::string& value)>;

  static constexpr const char* kReadCountEvent = "HR_ReadCount";

  THTTPClient();
  ~THTTPClient();
  // libcurl's process-wide set-up, done once; raises EHTTPClientError when it fails.
  static void EnsureLibraryReady();
  THTTPClient(const THTTPClient&) = delete;
  THTTPClient& operator=(const THTTPClient&) = delete;

  // Drops the previous answer: status, headers, socket error. Settings stay.
  void Clear();

  // Body offset to ask for; above 0 the request carries "Range: bytes=<n>-".
  std::int64_t RangeStart = 0;

  // Proxy; an empty host means a direct connection (the environment's proxy
  // variables are never consulted). With a host, a port that is not 1 to
  // 65535 fails the request before anything is sent. A stored user and
  // password go with the strongest scheme the proxy offers (Negotiate, NTLM,
  // Digest or Basic). Without them the user's own sign-on is offered: Negotiate
  // or NTLM as the logged-on user (Windows: SSPI; elsewhere: the Kerberos
  // ticket through GSS-API), never Basic. Either way one hand-shake per
  // request: a proxy that refuses it ends the request with its 407.
  TProxySettings Proxy;

  // Extra request header lines ("Name: value"), sent to the server (not to a
  // proxy's CONNECT).
  std::vector<std::string> RequestHeaders;
  // Offers the compressed encodings libcurl can decode (gzip, deflate, zstd;
  // in a multiplexer only kBoundedCodings, whose decoders hold 32 KB); the
  // body is handed over decoded. A range request then counts in encoded bytes
  // on the server's side, so the caller asks for no range with it. Without
  // it the request says "Accept-Encoding: identity" and a body is handed
  // over as it arrives.
  bool AcceptCompressed = false;
  static constexpr const char* kBoundedCodings = "gzip, deflate";

  // Borrowed; when set, requests run in this multiplexer and share its
  // connections (HTTP/2 streams over HTTPS where the server offers them).
  // The notifications below still run on the thread that called
  // HTTPMethod. Without it the client keeps a connection of its own.
  THTTPMultiplexer* Multiplexer = nullptr;

  // Borrowed; when the flag turns true, the request under way is aborted
  // within about a second (at once in a multiplexer woken with Wake) and
  // HTTPMethod raises ETransferCancelled, as it does for a request asked for
  // after that. A request that completed meanwhile keeps its answer.
  const std::atomic<bool>* Cancel = nullptr;

  // A PEM file of certificate authorities trusted for HTTPS instead of the
  // system's store. Empty (the default): the system's store. Verification of
  // the peer and of the host name is always on.
  std::string CABundle;

  // The CA file the next request hands to the TLS library: CABundle, or else
  // libcurl's built-in bundle where the TLS library reads one (OpenSSL: the
  // system's bundle). Always empty on Windows unless CABundle is set: Schannel
  // then verifies against the Windows certificate store.
  std::string EffectiveCAFile() const;

  // A connection not made within ConnectTimeoutMs, or a transfer that moves
  // less than kStallFloorBytesPerSecond on average for StallTimeoutSeconds,
  // ends with a socket error. The floor is far below any real link.
  static constexpr long kStallFloorBytesPerSecond = 100;
  long ConnectTimeoutMs = 30000;
  long StallTimeoutSeconds = 60;

  // The body's average receiving rate is held at or below this many bytes
  // per second (libcurl pauses the transfer); 0: as fast as the link goes.
  // Each request counts alone, from its own start.
  std::int64_t MaxReceiveBytesPerSecond = 0;

  TBodyWriter OnBody;
  THeaderNotify OnHeadersChange;
  TStatusNotify OnStatus;

  // Sends the request (only "GET" is used) and reads the answer. True when
  // the transfer completed without a socket error. Exceptions raised by the
  // callbacks pass through after the transfer was aborted.
  bool HTTPMethod(const std::string& method, const std::string& url);

  // The answer's status line: 500 and an empty phrase when none arrived.
  // HTTP/2 answers carry no reason phrase: the standard one for the code
  // stands in, so that the texts built from it read as over HTTP/1.1.
  int ResultCode() const noexcept { return resultCode_; }
  const std::string& ResultString() const noexcept { return resultString_; }
  // The header lines of the answer (the status line excluded), in arrival
  // order and original case, without line ends; a complete block ends with
  // an empty line. HTTP/2 sends field names in lower case: they are handed
  // over in the usual spelling ("Content-Length", "ETag"). Interim answers (a proxy's challenge before credentials
  // were sent) are replaced by the final one.
  const std::vector<std::string>& Headers() const noexcept { return headers_; }
  // Body bytes handed to OnBody for this answer.
  std::int64_t BodySize() const noexcept { return bodySize_; }
  // The HTTP version the last answer came in: 10, 11, 20; 0 when none came.
  int HTTPVersion() const noexcept { return httpVersion_; }

  // Non-zero when the transfer broke down (refused, lost, timed out, TLS).
  // A certificate that is not trusted is described with its issuer.
  int SocketErrorCode() const noexcept { return socketError_; }
  const std::string& SocketErrorDescription() const noexcept { return socketErrorText_; }

  // The proxy's authentication in the last request: the schemes its last
  // challenge offered ("Negotiate", "NTLM", "Basic", in its order) and those
  // this client answered with (the scheme names only: credentials are never
  // kept). Both empty when no proxy asked.
  const std::vector<std::string>& ProxyAuthOffered() const noexcept { return proxyAuthOffered_; }
  const std::vector<std::string>& ProxyAuthTried() const noexcept { return proxyAuthTried_; }

 private:
  bool Cancelled() const noexcept { return Cancel != nullptr && Cancel->load(); }
  // The options every request shares, set on a new or reset handle.
  void ApplyFixedOptions();
  // The proxy's scheme and credentials on a libcurl handle.
  static void SetProxyAuthentication(void* handle, const TProxySettings& proxy);
  std::string CertificateIssuer(const std::string& url, const std::string& caInfo);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  int resultCode_ = 500;
  std::string resultString_;
  std::vector<std::string> headers_;
  std::int64_t bodySize_ = 0;
  int httpVersion_ = 0;
  int socketError_ = 0;
  std::string socketErrorText_;
  std::vector<std::string> proxyAuthOffered_;
  std::vector<std::string> proxyAuthTried_;

  friend struct THTTPClientCallbacks;
};

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT" and the two obsolete forms
// HTTP still allows) as seconds since 1970 (UTC); nothing when it does not read.
std::optional<std::int64_t> ParseHTTPDate(const std::string& text);

}  // namespace kiv
