/*
 * Reads the user's Internet Explorer proxy settings and resolves the proxy for a URL through
 * WinHTTP. The DLL is loaded from the system folder on each call, and its functions are looked up
 * by name. Calls go through local copies of WinHTTP's records. Small owner classes free the
 * strings WinHTTP returns and close the session on every exit path, exceptions included.
 * FindProxyForUrl tries automatic detection, then the configuration script, and stops at the first
 * that answers.
 */
#include "platform/systemproxy.h"

#include <windows.h>

#include "platform/exception.h"
#include "platform/windows/handles.h"
#include "platform/windows/systemlibrary.h"
#include "platform/windows/wide.h"

namespace kiv {

namespace {

// The records of WinHTTP (WINHTTP_CURRENT_USER_IE_PROXY_CONFIG,
// WINHTTP_AUTOPROXY_OPTIONS, WINHTTP_PROXY_INFO), declared here so that
// winhttp.h and its import library stay out of the build: the DLL is loaded
// at run time.
struct TIEProxyConfig {
  BOOL fAutoDetect;
  LPWSTR lpszAutoConfigUrl;
  LPWSTR lpszProxy;
  LPWSTR lpszProxyBypass;
};
struct TAutoProxyOptions {
  DWORD dwFlags;
  DWORD dwAutoDetectFlags;
  LPCWSTR lpszAutoConfigUrl;
  LPVOID lpvReserved;
  DWORD dwReserved;
  BOOL fAutoLogonIfChallenged;
};
struct TProxyInfo {
  DWORD dwAccessType;
  LPWSTR lpszProxy;
  LPWSTR lpszProxyBypass;
};
constexpr DWORD kAccessTypeNoProxy = 1;
constexpr DWORD kAccessTypeNamedProxy = 3;
constexpr DWORD kAutoProxyAutoDetect = 0x00000001;
constexpr DWORD kAutoProxyConfigUrl = 0x00000002;
constexpr DWORD kAutoDetectTypeDhcp = 0x00000001;
constexpr DWORD kAutoDetectTypeDnsA = 0x00000002;

using TGetIEProxyConfig = BOOL(WINAPI*)(TIEProxyConfig*);
using TWinHttpOpen = void*(WINAPI*)(LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD);
using TWinHttpCloseHandle = BOOL(WINAPI*)(void*);
using TWinHttpGetProxyForUrl = BOOL(WINAPI*)(void*, LPCWSTR, TAutoProxyOptions*, TProxyInfo*);

// Strings WinHTTP hands over belong to the caller, who frees them with GlobalFree.
void FreeGlobalStrings(std::initializer_list<LPWSTR> texts) {
  for (LPWSTR text : texts)
    if (text != nullptr) GlobalFree(text);
}

// Starts zeroed, so any field WinHTTP leaves unset is null and skipped when freeing.
class TIEProxyStrings {
 public:
  TIEProxyConfig config{};
  ~TIEProxyStrings() { FreeGlobalStrings({config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass}); }
};

class TProxyInfoStrings {
 public:
  TProxyInfo info{};
  ~TProxyInfoStrings() { FreeGlobalStrings({info.lpszProxy, info.lpszProxyBypass}); }
};

template <class TEntry>
TEntry Entry(HMODULE module, const char* name) {
  // A missing export gives null, which every caller checks before calling.
  return reinterpret_cast<TEntry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

class TWinHttpSession {
 public:
  TWinHttpSession(void* handle, TWinHttpCloseHandle close) : handle_(handle), close_(close) {}
  // In FindProxyForUrl the module is declared before the session, so the DLL is freed only after
  // close_ has run.
  ~TWinHttpSession() {
    if (handle_ != nullptr) close_(handle_);
  }
  TWinHttpSession(const TWinHttpSession&) = delete;
  TWinHttpSession& operator=(const TWinHttpSession&) = delete;
  void* get() const noexcept { return handle_; }

 private:
  void* handle_;
  TWinHttpCloseHandle close_;
};

const char kProxyQueryFailed[] = "Não foi possivel recuperar as informações de proxy";

std::string Text(LPCWSTR text) { return text != nullptr ? Narrow(text) : std::string(); }

}  // namespace

bool ReadIEProxyConfig(TSystemProxyConfig& config) {
  // Cleared first, so on a false return config holds only defaults.
  config = {};
  const TModule winhttp(LoadSystemLibrary(L"winhttp.dll"));
  // Failing to load the DLL or to find the function throws. A query the function itself refuses
  // returns false.
  if (!winhttp.Valid()) throw Exception(kProxyQueryFailed);
  auto query = Entry<TGetIEProxyConfig>(winhttp.Get(), "WinHttpGetIEProxyConfigForCurrentUser");
  if (query == nullptr) throw Exception(kProxyQueryFailed);
  TIEProxyStrings record;
  // The strings are copied out here. The record's destructor frees WinHTTP's originals on every
  // return.
  if (!query(&record.config)) return false;
  config.AutoDetect = record.config.fAutoDetect != FALSE;
  config.AutoConfigUrl = Text(record.config.lpszAutoConfigUrl);
  config.Proxy = Text(record.config.lpszProxy);
  config.ProxyBypass = Text(record.config.lpszProxyBypass);
  return true;
}

bool ReadIEProxyString(std::string& proxy) {
  TSystemProxyConfig config;
  // Exceptions pass through. On false, proxy is empty.
  const bool found = ReadIEProxyConfig(config);
  proxy = config.Proxy;
  return found;
}

bool FindProxyForUrl(const std::string& url, bool autoDetect, const std::string& autoConfigUrl, std::string& proxies,
                     std::string& error) {
  proxies.clear();
  error.clear();
  const TModule winhttp(LoadSystemLibrary(L"winhttp.dll"));
  if (!winhttp.Valid()) {
    error = "winhttp.dll cannot be loaded";
    return false;
  }
  auto open = Entry<TWinHttpOpen>(winhttp.Get(), "WinHttpOpen");
  auto close = Entry<TWinHttpCloseHandle>(winhttp.Get(), "WinHttpCloseHandle");
  auto find = Entry<TWinHttpGetProxyForUrl>(winhttp.Get(), "WinHttpGetProxyForUrl");
  if (open == nullptr || close == nullptr || find == nullptr) {
    error = "winhttp.dll has no WinHttpGetProxyForUrl";
    return false;
  }
  // The script itself is fetched without a proxy, as Windows fetches it.
  TWinHttpSession session(open(L"kiv-launcher", kAccessTypeNoProxy, nullptr, nullptr, 0), close);
  if (session.get() == nullptr) {
    // GetLastError is read right after WinHttpOpen fails, with no API call in between.
    error = "WinHttpOpen failed (" + std::to_string(GetLastError()) + ")";
    return false;
  }
  const std::wstring wideUrl = Widen(url);
  const std::wstring wideScript = Widen(autoConfigUrl);
  // Internet Explorer's order: automatic detection first, then the script's address.
  TAutoProxyOptions attempts[2]{};
  // At most two attempts exist. With autoDetect true and a script address, count is 2 and
  // automatic detection is tried first.
  int count = 0;
  if (autoDetect) {
    attempts[count].dwFlags = kAutoProxyAutoDetect;
    attempts[count].dwAutoDetectFlags = kAutoDetectTypeDhcp | kAutoDetectTypeDnsA;
    ++count;
  }
  if (!autoConfigUrl.empty()) {
    attempts[count].dwFlags = kAutoProxyConfigUrl;
    attempts[count].lpszAutoConfigUrl = wideScript.c_str();
    ++count;
  }
  // With neither setting there is nothing to ask WinHTTP, so this case is reported without a call.
  if (count == 0) {
    error = "no automatic configuration is set";
    return false;
  }
  for (int i = 0; i < count; ++i) {
    // The script's server may ask for the user's sign-on (NTLM, Negotiate).
    attempts[i].fAutoLogonIfChallenged = TRUE;
    // A fresh answer for each attempt, so any strings from a failed try are freed before the next
    // one.
    TProxyInfoStrings answer;
    if (find(session.get(), wideUrl.c_str(), &attempts[i], &answer.info)) {
      // Success with another access type, such as a direct connection, returns true with proxies
      // left empty.
      if (answer.info.dwAccessType == kAccessTypeNamedProxy) proxies = Text(answer.info.lpszProxy);
      return true;
    }
    // The failures accumulate, as in "WPAD: ... failed (n); PAC script: ... failed (m)".
    if (!error.empty()) error += "; ";
    error += std::string(attempts[i].dwFlags == kAutoProxyAutoDetect ? "WPAD" : "PAC script") +
             ": WinHttpGetProxyForUrl failed (" + std::to_string(GetLastError()) + ")";
  }
  // Reached only when every attempt failed, and error then lists each one.
  return false;
}

}  // namespace kiv
