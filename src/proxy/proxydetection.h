#pragma once
// What the current user's Internet settings say about the proxy for one
// address: a proxy set by hand, or the answer of the automatic configuration
// (a PAC script, or WPAD), which may list several proxies and DIRECT, to be
// tried in that order. The windows show it; the caller picks the first
// candidate that answers and stores that one (proxy.properties holds one
// proxy, as the client reads it).

#include <string>
#include <vector>

#include "platform/proxysettings.h"
#include "platform/systemproxy.h"

namespace kiv {

enum class TProxySource {
  None,        // nothing set, or the settings could not be read: a direct connection
  Manual,      // a proxy set by hand
  AutoScript,  // the automatic configuration (PAC script or WPAD) answered
  AutoFailed,  // an automatic configuration is set but gave no answer
};

struct TProxyDetection {
  TProxySource Source = TProxySource::None;
  // The script's address, or "WPAD" for automatic detection alone.
  std::string Script;
  // Why the automatic configuration gave no answer (AutoFailed).
  std::string Error;
  // In the order to try; a candidate without a host is DIRECT. Empty for None
  // and AutoFailed.
  std::vector<TProxySettings> Candidates;

  // The first candidate: what to use when there is no time to try them all.
  TProxySettings First() const { return Candidates.empty() ? TProxySettings{} : Candidates.front(); }
};

// From the user's settings as read: a proxy set by hand wins (as in Windows),
// then the automatic configuration, asked through `findProxy` (FindProxyForUrl
// on the system; tests pass their own).
using TFindProxyProc = bool (*)(const std::string& url, bool autoDetect, const std::string& autoConfigUrl,
                                std::string& proxies, std::string& error);
TProxyDetection DetectProxyFrom(const TSystemProxyConfig& config, const std::string& url,
                                TFindProxyProc findProxy = &FindProxyForUrl);

// The same from the current user's settings. Never raises: settings that
// cannot be read count as none.
TProxyDetection DetectProxy(const std::string& url);

// A proxy list as PAC scripts and WinHTTP write it: entries separated by ";"
// (or blanks), each "PROXY host:port", "HTTP host:port", "host:port" or
// "DIRECT" (a candidate without a host). Entries of kinds this program cannot
// use (SOCKS, HTTPS proxies) are left out; so is a repeated entry.
std::vector<TProxySettings> ParseProxyList(const std::string& list);

// One line for the windows, in the user's language: where the proxy came
// from and what it is, e.g. "Detectado: proxy 10.0.0.1:8080, depois conexão
// direta (http://wpad/wpad.dat)".
std::string DescribeProxyDetection(const TProxyDetection& detection);

}  // namespace kiv
