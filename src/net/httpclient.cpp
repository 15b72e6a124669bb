#include "net/httpclient.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <mutex>
#include <string_view>
#include <utility>

#include "net/httpmultiplexer.h"
#include "platform/asciicase.h"
#include "platform/messagetext.h"

namespace kiv {

namespace {

struct CurlEasyDeleter {
  void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;

std::string TrimLineEnd(const char* data, std::size_t size) {
  while (size > 0 && (data[size - 1] == '\r' || data[size - 1] == '\n')) --size;
  return std::string(data, size);
}

// "HTTP/1.1 404 Not Found" -> 404, "Not Found". False when the line is not a status line.
bool ParseStatusLine(const std::string& line, int& code, std::string& reason) {
  if (line.compare(0, 5, "HTTP/") != 0) return false;
  const std::size_t space = line.find(' ');
  if (space == std::string::npos) return false;
  std::size_t pos = space + 1;
  int value = 0;
  const auto [end, ec] = std::from_chars(line.data() + pos, line.data() + line.size(), value);
  if (ec != std::errc() || end == line.data() + pos) return false;
  pos = static_cast<std::size_t>(end - line.data());
  if (pos < line.size() && line[pos] == ' ') ++pos;
  code = value;
  reason = line.substr(pos);
  return true;
}

// The standard reason phrase of a status code (HTTP/2 answers carry none).
std::string StandardReason(int code) {
  static constexpr std::pair<int, const char*> kReasons[] = {{200, "OK"},
                                                             {201, "Created"},
                                                             {204, "No Content"},
                                                             {206, "Partial Content"},
                                                             {301, "Moved Permanently"},
                                                             {302, "Found"},
                                                             {303, "See Other"},
                                                             {304, "Not Modified"},
                                                             {307, "Temporary Redirect"},
                                                             {308, "Permanent Redirect"},
                                                             {400, "Bad Request"},
                                                             {401, "Unauthorized"},
                                                             {403, "Forbidden"},
                                                             {404, "Not Found"},
                                                             {405, "Not Allowed"},
                                                             {407, "Proxy Authentication Required"},
                                                             {408, "Request Time-out"},
                                                             {410, "Gone"},
                                                             {413, "Request Entity Too Large"},
                                                             {416, "Requested Range Not Satisfiable"},
                                                             {429, "Too Many Requests"},
                                                             {500, "Internal Server Error"},
                                                             {502, "Bad Gateway"},
                                                             {503, "Service Temporarily Unavailable"},
                                                             {504, "Gateway Time-out"}};
  for (const auto& [known, reason] : kReasons)
    if (known == code) return reason;
  return std::string();
}

// "content-length: 5" -> "Content-Length: 5": HTTP/2 field names arrive in
// lower case, and the callers read the usual spelling.
std::string UsualFieldSpelling(std::string line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos || colon == 0) return line;
  static constexpr std::string_view kOddOnes[] = {"ETag", "WWW-Authenticate", "Content-MD5", "TE", "DNT"};
  const std::string_view name(line.data(), colon);
  for (std::string_view odd : kOddOnes) {
    if (EqualsIgnoringCase(name, odd)) {
      line.replace(0, colon, odd);
      return line;
    }
  }
  bool wordStart = true;
  for (std::size_t i = 0; i < colon; ++i) {
    char& c = line[i];
    if (wordStart && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    wordStart = c == '-';
  }
  return line;
}

// The TLS library libcurl was built with is Windows' own.
bool UsesSchannel() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  return info != nullptr && info->ssl_version != nullptr && std::string_view(info->ssl_version).starts_with("Schannel");
}

// A port written as decimal digits, 1 to 65535; 0 otherwise.
long ParsePort(const std::string& text) {
  long port = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) return 0;
  return port;
}

// The first word of a header line's value when the line's name is `name`
// (any letter case): "Proxy-Authenticate: NTLM abc" -> "NTLM".
std::string SchemeOf(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || !EqualsIgnoringCase(line.substr(0, name.size()), name)) return std::string();
  std::size_t begin = name.size();
  while (begin < line.size() && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
  std::size_t end = begin;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != ',') ++end;
  return std::string(line.substr(begin, end - begin));
}

void AddOnce(std::vector<std::string>& names, std::string name) {
  if (name.empty()) return;
  const bool known = std::any_of(names.begin(), names.end(),
                                 [&](const std::string& other) { return EqualsIgnoringCase(other, name); });
  if (!known) names.push_back(std::move(name));
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

std::string DescribeProxyAuthentication(const std::vector<std::string>& offered,
                                        const std::vector<std::string>& tried) {
  return "autenticação no proxy: oferecida " + (offered.empty() ? std::string("nenhuma") : JoinNames(offered)) +
         "; tentada " + (tried.empty() ? std::string("nenhuma") : JoinNames(tried));
}

// libcurl's process-wide state, set up once before the first handle.
void THTTPClient::EnsureLibraryReady() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK) throw EHTTPClientError(std::string("libcurl: ") + curl_easy_strerror(result));
}

struct TSlistFree {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

struct THTTPClient::Impl {
  CurlEasyPtr curl;
  std::unique_ptr<curl_slist, TSlistFree> requestHeaders;  // alive while a request runs
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::exception_ptr callbackError;
  bool inHeaderBlock = false;  // a status line arrived and its block has not ended yet
  bool http2Answer = false;    // the current answer came over HTTP/2 (or later)
  std::string defaultCAInfo;   // libcurl's built-in CA bundle path; "" with Schannel (the system store)
  TProxySettings lastProxy;    // the proxy of the last request
  bool requestSent = false;
};

// The C callbacks of libcurl, with access to the client's answer fields.
struct THTTPClientCallbacks {
  static void ReportRead(THTTPClient& client, std::size_t bytes) {
    if (client.OnStatus) client.OnStatus(THTTPClient::kReadCountEvent, std::to_string(bytes));
  }

  static std::size_t Header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& client = *static_cast<THTTPClient*>(user);
    const std::size_t bytes = size * count;
    try {
      std::string line = TrimLineEnd(data, bytes);
      int code = 0;
      std::string reason;
      if (!client.impl_->inHeaderBlock && ParseStatusLine(line, code, reason)) {
        // A new answer starts (also after a proxy's challenge or a CONNECT
        // answer): only the last one counts.
        client.impl_->http2Answer = !line.starts_with("HTTP/1");
        if (client.impl_->http2Answer && reason.empty()) reason = StandardReason(code);
        client.resultCode_ = code;
        client.resultString_ = std::move(reason);
        client.headers_.clear();
        client.bodySize_ = 0;
        client.impl_->inHeaderBlock = true;
        ReportRead(client, bytes);
        return bytes;
      }
      if (line.empty()) client.impl_->inHeaderBlock = false;
      if (client.impl_->http2Answer) line = UsualFieldSpelling(std::move(line));
      client.headers_.push_back(std::move(line));
      ReportRead(client, bytes);
      if (client.OnHeadersChange) client.OnHeadersChange(client.headers_);
      return bytes;
    } catch (...) {
      client.impl_->callbackError = std::current_exception();
      return 0;  // aborts the transfer
    }
  }

  // The request headers libcurl sent: only the scheme of a
  // "Proxy-Authorization:" line is kept, never the line.
  static int Debug(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
    if (type != CURLINFO_HEADER_OUT) return 0;
    auto& client = *static_cast<THTTPClient*>(user);
    try {
      const std::string_view block(data, size);
      std::size_t begin = 0;
      while (begin < block.size()) {
        std::size_t end = block.find('\n', begin);
        if (end == std::string_view::npos) end = block.size();
        std::string_view line = block.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        AddOnce(client.proxyAuthTried_, SchemeOf(line, "Proxy-Authorization:"));
        begin = end + 1;
      }
    } catch (...) {
      // libcurl ignores what this returns: the error ends the request once it returned.
      if (!client.impl_->callbackError) client.impl_->callbackError = std::current_exception();
    }
    return 0;
  }

  // Called often while a transfer runs, also while nothing arrives: the
  // caller's cancel flag is looked at here.
  static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& client = *static_cast<THTTPClient*>(user);
    return client.Cancel != nullptr && client.Cancel->load() ? 1 : 0;
  }

  // In a multiplexer, the callbacks above run on the caller's thread: on
  // the multiplexer's, these queue what arrives for them.
  static std::size_t QueueHeader(char* data, std::size_t size, std::size_t count, void* user) {
    return Queue(THTTPMultiplexer::TPart::Header, data, size * count, user);
  }
  static std::size_t QueueBody(char* data, std::size_t size, std::size_t count, void* user) {
    return Queue(THTTPMultiplexer::TPart::Body, data, size * count, user);
  }
  static std::size_t Queue(THTTPMultiplexer::TPart part, const char* data, std::size_t bytes, void* user) {
    auto& client = *static_cast<THTTPClient*>(user);
    // Queue records its own failures (for Perform to raise) and never throws.
    return client.Multiplexer->Queue(client.impl_->curl.get(), part, data, bytes) ? bytes : 0;
  }
  static bool Receive(THTTPClient& client, THTTPMultiplexer::TPart part, const char* data, std::size_t size) {
    char* bytes = const_cast<char*>(data);  // libcurl's callback type; never written
    return (part == THTTPMultiplexer::TPart::Header ? Header(bytes, 1, size, &client)
                                                    : Body(bytes, 1, size, &client)) == size;
  }

  static std::size_t Body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& client = *static_cast<THTTPClient*>(user);
    const std::size_t bytes = size * count;
    try {
      client.bodySize_ += static_cast<std::int64_t>(bytes);
      ReportRead(client, bytes);
      if (client.OnBody) client.OnBody(data, bytes);
      return bytes;
    } catch (...) {
      client.impl_->callbackError = std::current_exception();
      return 0;  // aborts the transfer
    }
  }
};

namespace {

void Check(CURLcode code, const char* what) {
  if (code != CURLE_OK) throw EHTTPClientError(std::string("libcurl option ") + what + ": " + curl_easy_strerror(code));
}

}  // namespace

THTTPClient::THTTPClient() : impl_(std::make_unique<Impl>()) {
  EnsureLibraryReady();
  impl_->curl.reset(curl_easy_init());
  if (!impl_->curl) throw EHTTPClientError("libcurl: cannot create a handle");
  ApplyFixedOptions();
  CURL* c = impl_->curl.get();
  // Setting CAINFO to NULL would drop the built-in bundle, not restore it.
  // Schannel is the exception: with a CA file it trusts that file alone, and
  // a Unix path compiled into libcurl names, on Windows, a file that does not
  // exist or that any local user may create. Without one it verifies against
  // the Windows certificate store.
  char* defaultCA = nullptr;
  if (!UsesSchannel() && curl_easy_getinfo(c, CURLINFO_CAINFO, &defaultCA) == CURLE_OK && defaultCA != nullptr) {
    impl_->defaultCAInfo = defaultCA;
  }
}

void THTTPClient::ApplyFixedOptions() {
  CURL* c = impl_->curl.get();
  Check(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L), "NOSIGNAL");
  Check(curl_easy_setopt(c, CURLOPT_ERRORBUFFER, impl_->errorBuffer), "ERRORBUFFER");
  // The header and write functions are set with each request (multiplexed or not).
  Check(curl_easy_setopt(c, CURLOPT_HEADERDATA, this), "HEADERDATA");
  Check(curl_easy_setopt(c, CURLOPT_WRITEDATA, this), "WRITEDATA");
  // Which scheme was answered to the proxy; nothing is printed.
  Check(curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &THTTPClientCallbacks::Debug), "DEBUGFUNCTION");
  Check(curl_easy_setopt(c, CURLOPT_DEBUGDATA, this), "DEBUGDATA");
  Check(curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &THTTPClientCallbacks::Progress), "XFERINFOFUNCTION");
  Check(curl_easy_setopt(c, CURLOPT_XFERINFODATA, this), "XFERINFODATA");
  Check(curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L), "NOPROGRESS");
  Check(curl_easy_setopt(c, CURLOPT_VERBOSE, 1L), "VERBOSE");
  // Redirects are followed by the caller, which counts them.
  Check(curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L), "FOLLOWLOCATION");
  // URLs come from the server (redirects): nothing but HTTP(S) may be fetched,
  // never a local file.
  Check(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https"), "PROTOCOLS_STR");
  // HTTP/2 where a server offers it over TLS (ALPN): many requests share one
  // connection. Plain HTTP stays HTTP/1.1 (no upgrade round trip).
  Check(curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS)), "HTTP_VERSION");
  Check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L), "SSL_VERIFYPEER");
  Check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L), "SSL_VERIFYHOST");
  // Schannel: a revocation server that cannot be reached (common behind
  // corporate proxies) does not fail an otherwise valid certificate. Other
  // TLS back-ends ignore the flag.
  Check(curl_easy_setopt(c, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT)), "SSL_OPTIONS");
  Check(curl_easy_setopt(c, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP)), "PROXYTYPE");
  // The environment's no_proxy list is not consulted either.
  Check(curl_easy_setopt(c, CURLOPT_NOPROXY, ""), "NOPROXY");
  // Stall detection: less than kStallFloorBytesPerSecond for the whole
  // period. Not 1 byte a second: a server trickling a few bytes a second
  // would hold the transfer (and the splash) for hours.
  Check(curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, kStallFloorBytesPerSecond), "LOW_SPEED_LIMIT");
}

std::string THTTPClient::EffectiveCAFile() const { return CABundle.empty() ? impl_->defaultCAInfo : CABundle; }

THTTPClient::~THTTPClient() = default;

void THTTPClient::Clear() {
  resultCode_ = 500;
  resultString_.clear();
  headers_.clear();
  bodySize_ = 0;
  httpVersion_ = 0;
  socketError_ = 0;
  socketErrorText_.clear();
  proxyAuthOffered_.clear();
  proxyAuthTried_.clear();
  impl_->inHeaderBlock = false;
  impl_->http2Answer = false;
  impl_->callbackError = nullptr;
  impl_->errorBuffer[0] = '\0';
}

bool THTTPClient::HTTPMethod(const std::string& method, const std::string& url) {
  CURL* c = impl_->curl.get();
  Clear();
  if (Cancelled()) throw ETransferCancelled(MessageText("stransfercancelled"));
  if (!(Proxy == impl_->lastProxy)) {
    // libcurl keeps the scheme the last proxy chose and would send it at
    // once to the next one (Basic: the password in the clear to a proxy
    // that may offer a safer scheme). Another proxy starts from nothing;
    // the open connections stay.
    if (impl_->requestSent) {
      curl_easy_reset(c);
      ApplyFixedOptions();
    }
    impl_->lastProxy = Proxy;
  }
  impl_->requestSent = true;

  if (method == "GET") {
    Check(curl_easy_setopt(c, CURLOPT_HTTPGET, 1L), "HTTPGET");
  } else {
    Check(curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str()), "CUSTOMREQUEST");
  }
  Check(curl_easy_setopt(c, CURLOPT_URL, url.c_str()), "URL");
  const std::string range = RangeStart > 0 ? std::to_string(RangeStart) + "-" : std::string();
  // CURLOPT_RANGE rather than RESUME_FROM: a 200 answer to the range request
  // is handed over as it is, not refused by libcurl.
  Check(curl_easy_setopt(c, CURLOPT_RANGE, range.empty() ? nullptr : range.c_str()), "RANGE");
  impl_->requestHeaders.reset();
  std::vector<std::string> headerLines = RequestHeaders;
  if (!AcceptCompressed) headerLines.push_back("Accept-Encoding: identity");
  for (const std::string& line : headerLines) {
    curl_slist* list = curl_slist_append(impl_->requestHeaders.get(), line.c_str());
    if (list == nullptr) throw EHTTPClientError("libcurl: out of memory for the request headers");
    impl_->requestHeaders.release();
    impl_->requestHeaders.reset(list);
  }
  Check(curl_easy_setopt(c, CURLOPT_HTTPHEADER, impl_->requestHeaders.get()), "HTTPHEADER");
  // "": every encoding this libcurl can decode; the body arrives decoded.
  // In a multiplexer a hundred and more answers may be decoded at once, each
  // with its own decoder: only the codings whose window is 32 KB are offered
  // there. A zstd frame may ask for a 128 MB window (what libcurl's decoder
  // accepts), which the 32-bit program could not hold for every stream.
  Check(curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING,
                         !AcceptCompressed ? nullptr : Multiplexer != nullptr ? kBoundedCodings : ""),
        "ACCEPT_ENCODING");
  Check(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs), "CONNECTTIMEOUT_MS");
  Check(curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, StallTimeoutSeconds), "LOW_SPEED_TIME");
  Check(curl_easy_setopt(c, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(MaxReceiveBytesPerSecond)),
        "MAX_RECV_SPEED_LARGE");
  const std::string caInfo = EffectiveCAFile();
  Check(curl_easy_setopt(c, CURLOPT_CAINFO, caInfo.empty() ? nullptr : caInfo.c_str()), "CAINFO");

  if (Proxy.Host.empty()) {
    // An empty string, not NULL: NULL would let libcurl read http_proxy.
    Check(curl_easy_setopt(c, CURLOPT_PROXY, ""), "PROXY");
    Check(curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, nullptr), "PROXYUSERNAME");
    Check(curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, nullptr), "PROXYPASSWORD");
  } else {
    const long port = ParsePort(Proxy.Port);
    if (port == 0) {
      socketError_ = CURLE_COULDNT_RESOLVE_PROXY;
      socketErrorText_ = MessageText("sinvalidproxyport", {Proxy.Port}).Text();
      return false;
    }
    Check(curl_easy_setopt(c, CURLOPT_PROXY, Proxy.Host.c_str()), "PROXY");
    Check(curl_easy_setopt(c, CURLOPT_PROXYPORT, port), "PROXYPORT");
    SetProxyAuthentication(c, Proxy);
  }

  // A request that starts while the shared connection is being made waits
  // for it (HTTP/2 may carry it too) instead of opening one more.
  Check(curl_easy_setopt(c, CURLOPT_PIPEWAIT, Multiplexer != nullptr ? 1L : 0L), "PIPEWAIT");
  CURLcode code = CURLE_OK;
  if (Multiplexer != nullptr) {
    // The answer is taken on this thread (the body digested and written
    // here), while the multiplexer's thread moves the bytes of every stream.
    Check(curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &THTTPClientCallbacks::QueueHeader), "HEADERFUNCTION");
    Check(curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &THTTPClientCallbacks::QueueBody), "WRITEFUNCTION");
    code = static_cast<CURLcode>(Multiplexer->Perform(
        c,
        [this](THTTPMultiplexer::TPart part, const char* data, std::size_t size) {
          return THTTPClientCallbacks::Receive(*this, part, data, size);
        },
        Cancel));
  } else {
    Check(curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &THTTPClientCallbacks::Header), "HEADERFUNCTION");
    Check(curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &THTTPClientCallbacks::Body), "WRITEFUNCTION");
    code = curl_easy_perform(c);
  }
  long version = CURL_HTTP_VERSION_NONE;
  curl_easy_getinfo(c, CURLINFO_HTTP_VERSION, &version);
  httpVersion_ = version == CURL_HTTP_VERSION_1_0   ? 10
                 : version == CURL_HTTP_VERSION_1_1 ? 11
                 : version == CURL_HTTP_VERSION_2_0 ? 20
                 : version == CURL_HTTP_VERSION_3   ? 30
                                                    : 0;
  if (impl_->callbackError) {
    std::exception_ptr error = impl_->callbackError;
    impl_->callbackError = nullptr;
    std::rethrow_exception(error);
  }
  if (code != CURLE_OK && Cancelled()) throw ETransferCancelled(MessageText("stransfercancelled"));
  long serverCode = 0;
  long connectCode = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &serverCode);
  curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &connectCode);
  if (serverCode == 0 && connectCode >= 200 && connectCode <= 299) {
    // Only the proxy's "connection established" arrived (the tunnel's TLS
    // hand-shake or the server failed afterwards): no answer from the server.
    resultCode_ = 500;
    resultString_.clear();
    headers_.clear();
  }
  if (resultCode_ == 407) {
    for (const std::string& line : headers_) AddOnce(proxyAuthOffered_, SchemeOf(line, "Proxy-Authenticate:"));
  }
  if (code != CURLE_OK) {
    socketError_ = static_cast<int>(code);
    socketErrorText_ = impl_->errorBuffer[0] != '\0' ? std::string(impl_->errorBuffer) : curl_easy_strerror(code);
    if (code == CURLE_PEER_FAILED_VERIFICATION) {
      const std::string issuer = CertificateIssuer(url, caInfo);
      if (!issuer.empty()) socketErrorText_ += " (certificado emitido por \"" + issuer + "\")";
    }
    return false;
  }
  return true;
}

std::optional<std::int64_t> ParseHTTPDate(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const time_t seconds = curl_getdate(text.c_str(), nullptr);
  if (seconds == static_cast<time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(seconds);
}

void THTTPClient::SetProxyAuthentication(void* handle, const TProxySettings& proxy) {
  CURL* c = static_cast<CURL*>(handle);
  const bool credentials = !proxy.User.empty() || !proxy.Password.empty();
  // Without stored credentials the empty user and password stand for the
  // logged-on user: libcurl's SSPI (Windows) and GSS-API (Kerberos) take the
  // session's own credentials then. Basic and Digest would only send an
  // empty name, so they are not offered.
  const unsigned long schemes = credentials ? CURLAUTH_ANY : (CURLAUTH_NEGOTIATE | CURLAUTH_NTLM);
  Check(curl_easy_setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(schemes)), "PROXYAUTH");
  Check(curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, credentials ? proxy.User.c_str() : ""), "PROXYUSERNAME");
  Check(curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, credentials ? proxy.Password.c_str() : ""), "PROXYPASSWORD");
}

// The certificate was refused: a second connection, made only to read the
// chain (nothing is sent over it), names who issued it, so that the message
// tells an inspecting company proxy from a stranger. The issuer of the
// server's own certificate, and the top of the chain when that differs.
std::string THTTPClient::CertificateIssuer(const std::string& url, const std::string& caInfo) {
  CurlEasyPtr probe(curl_easy_init());
  if (!probe) return std::string();
  CURL* c = probe.get();
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
  curl_easy_setopt(c, CURLOPT_CERTINFO, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
  if (!caInfo.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caInfo.c_str());
  curl_easy_setopt(c, CURLOPT_NOPROXY, "");
  if (Proxy.Host.empty()) {
    curl_easy_setopt(c, CURLOPT_PROXY, "");
  } else {
    curl_easy_setopt(c, CURLOPT_PROXY, Proxy.Host.c_str());
    curl_easy_setopt(c, CURLOPT_PROXYPORT, ParsePort(Proxy.Port));
    try {
      SetProxyAuthentication(c, Proxy);
    } catch (const EHTTPClientError&) {
      return std::string();
    }
  }
  if (curl_easy_perform(c) != CURLE_OK) return std::string();
  curl_certinfo* chain = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_CERTINFO, &chain) != CURLE_OK || chain == nullptr || chain->num_of_certs <= 0)
    return std::string();
  auto issuerOf = [&](int index) {
    constexpr std::string_view kIssuer = "Issuer:";
    for (curl_slist* field = chain->certinfo[index]; field != nullptr; field = field->next) {
      const std::string_view text(field->data);
      if (text.substr(0, kIssuer.size()) == kIssuer) return std::string(text.substr(kIssuer.size()));
    }
    return std::string();
  };
  std::string issuer = issuerOf(0);
  const std::string top = issuerOf(chain->num_of_certs - 1);
  if (!top.empty() && top != issuer) issuer += "\", raiz \"" + top;
  return issuer;
}

}  // namespace kiv
