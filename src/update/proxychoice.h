#pragma once
// Picks, among the proxies the automatic configuration listed (DIRECT
// included), the first one through which the update server answers, as
// browsers do with a PAC answer: a proxy that cannot be reached, or that
// cannot reach the server, gives way to the next.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/proxysettings.h"
#include "proxy/proxydetector.h"

namespace kiv {

// Index of the first candidate through which a GET of `url` gets an answer
// from the server (any status) or a proxy's authentication request (the
// proxy is there; signing on is the download's business). 0 when none
// answers, or when there is at most one candidate (nothing to choose).
// A candidate without a host is a direct connection. The answer's body is
// not read.
std::size_t ChooseReachableProxy(const std::vector<TProxySettings>& candidates, const std::string& url,
                                 const std::string& caBundle = std::string(), long connectTimeoutMs = 5000);

// The system's proxy for `url` as the windows propose it (the whole
// detection, probes included: run it away from the window's thread, see
// proxy/proxydetector.h): DescribeProxyDetection's line, and the candidate
// chosen above from an automatic configuration's answer, or with
// `anySource` also a proxy set by hand. Never raises.
TDetectedProxy ProposeSystemProxy(const std::string& url, bool anySource);

}  // namespace kiv
