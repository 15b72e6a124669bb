#pragma once
// The current user's Internet proxy settings, as Windows keeps them for
// Internet Explorer and WinHTTP, and the proxy automatic configuration
// (a PAC script named by address, or found by WPAD) asked for one URL.

#include <string>

namespace kiv {

// The current user's settings: a proxy set by hand, an automatic
// configuration script, automatic detection (WPAD), any mix of them.
struct TSystemProxyConfig {
  bool AutoDetect = false;
  std::string AutoConfigUrl;  // the PAC script's address; "" for none
  std::string Proxy;          // "proxy.example:3128", or "http=h1:80;https=h2:443"; "" for none
  std::string ProxyBypass;
};

// Reads the current user's settings. False, with `config` empty, when the
// query fails. On Windows "winhttp.dll" is loaded at run time; when it or its
// entry WinHttpGetIEProxyConfigForCurrentUser is missing, raises Exception
// "Não foi possivel recuperar as informações de proxy".
// Other systems have no such setting: returns false.
bool ReadIEProxyConfig(TSystemProxyConfig& config);

// The proxy string of ReadIEProxyConfig alone: true when the query
// succeeded, `proxy` then holding the string (empty when no proxy is set by
// hand). Raises as ReadIEProxyConfig.
bool ReadIEProxyString(std::string& proxy);

// Runs the automatic configuration for `url` the way Windows does
// (WinHttpGetProxyForUrl): WPAD first when `autoDetect`, then the script at
// `autoConfigUrl` when given, signing on as the current user when the
// script's server asks. True when one of them answered: `proxies` then holds
// the proxies to try in order, separated by ";" ("host:port", or "DIRECT"),
// "" meaning a direct connection. False, with `error` saying why, when
// neither answered or the system has no such service (every system but
// Windows).
bool FindProxyForUrl(const std::string& url, bool autoDetect, const std::string& autoConfigUrl, std::string& proxies,
                     std::string& error);

}  // namespace kiv
