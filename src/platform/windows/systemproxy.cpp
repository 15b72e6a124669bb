#include "platform/systemproxy.h"

#include <windows.h>

#include "platform/exception.h"
#include "platform/windows/wide.h"

namespace kiv {

namespace {

// The record WinHttpGetIEProxyConfigForCurrentUser fills (WINHTTP_CURRENT_USER_IE_PROXY_CONFIG);
// declared here so that winhttp.h and its import library stay out of the build.
struct TIEProxyConfig {
  BOOL fAutoDetect;
  LPWSTR lpszAutoConfigUrl;
  LPWSTR lpszProxy;
  LPWSTR lpszProxyBypass;
};

using TGetIEProxyConfig = BOOL(WINAPI*)(TIEProxyConfig*);

class TLibrary {
 public:
  explicit TLibrary(const char* name) : module_(LoadLibraryA(name)) {}
  ~TLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  TLibrary(const TLibrary&) = delete;
  TLibrary& operator=(const TLibrary&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

// The strings of the record belong to the caller, who frees them with GlobalFree.
class TIEProxyStrings {
 public:
  TIEProxyConfig config{};
  ~TIEProxyStrings() {
    for (LPWSTR text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass})
      if (text != nullptr) GlobalFree(text);
  }
};

const char kProxyQueryFailed[] = "Não foi possivel recuperar as informações de proxy";

}  // namespace

bool ReadIEProxyString(std::string& proxy) {
  proxy.clear();
  TLibrary winhttp("winhttp.dll");
  if (winhttp.get() == nullptr) throw Exception(kProxyQueryFailed);
  auto query = reinterpret_cast<TGetIEProxyConfig>(
      reinterpret_cast<void (*)()>(GetProcAddress(winhttp.get(), "WinHttpGetIEProxyConfigForCurrentUser")));
  if (query == nullptr) throw Exception(kProxyQueryFailed);
  TIEProxyStrings record;
  if (!query(&record.config)) return false;
  if (record.config.lpszProxy != nullptr) proxy = Narrow(record.config.lpszProxy);
  return true;
}

}  // namespace kiv
