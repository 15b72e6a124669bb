#include "platform/systemproxy.h"

#include <windows.h>

#include "platform/exception.h"
#include "platform/windows/handles.h"
#include "platform/windows/systemlibrary.h"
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
  const TModule winhttp(LoadSystemLibrary(L"winhttp.dll"));
  if (!winhttp.Valid()) throw Exception(kProxyQueryFailed);
  auto query = reinterpret_cast<TGetIEProxyConfig>(
      reinterpret_cast<void (*)()>(GetProcAddress(winhttp.Get(), "WinHttpGetIEProxyConfigForCurrentUser")));
  if (query == nullptr) throw Exception(kProxyQueryFailed);
  TIEProxyStrings record;
  if (!query(&record.config)) return false;
  if (record.config.lpszProxy != nullptr) proxy = Narrow(record.config.lpszProxy);
  return true;
}

}  // namespace kiv
