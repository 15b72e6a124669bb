/*
 * Works out, for one address, which proxies the current user's settings call for, and in what
 * order. DetectProxy reads the settings and hands them to DetectProxyFrom. DetectProxyFrom takes a
 * proxy set by hand first; otherwise it asks the automatic configuration through findProxy and
 * turns the answer into candidates with ParseProxyList. DescribeProxyDetection turns the result
 * into the line the windows show.
 */
#include "proxy/proxydetection.h"

#include <algorithm>
#include <optional>

#include "core/resources.h"
#include "platform/asciicase.h"
#include "proxy/proxyconfig.h"

namespace kiv {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "host:port" -> host, port; the last ":" splits, so that "[::1]:8080" keeps its brackets.
TProxySettings HostPort(const std::string& text) {
  // Example: "proxy:3128" gives host "proxy" and port "3128"; "proxy" has no colon and gets port
  // "80"; in "[::1]" the last colon is followed by "]", so the whole text is the host, again with
  // port "80".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || text.find(']', colon) != std::string::npos) return {text, "80", "", ""};
  return {text.substr(0, colon), text.substr(colon + 1), "", ""};
}

std::string Describe(const TProxySettings& candidate) {
  return candidate.Host.empty() ? std::string(sdirectconnection)
                                : FormatStr(sdescribedproxy, candidate.Host + ":" + candidate.Port);
}

}  // namespace

std::vector<TProxySettings> ParseProxyList(const std::string& list) {
  // Entries end at ";"; inside one, the words are the kind and the address.
  std::vector<TProxySettings> candidates;
  std::size_t begin = 0;
  // Each pass handles one ";" entry, and the loop ends after the entry that reaches the end of the
  // text, so an empty list makes one empty pass and returns no candidate.
  while (begin <= list.size()) {
    std::size_t end = list.find(';', begin);
    if (end == std::string::npos) end = list.size();
    std::vector<std::string> words;
    std::string word;
    // The position end itself closes the last word, and list[i] is not read there.
    for (std::size_t i = begin; i <= end; ++i) {
      if (i == end || IsBlank(list[i])) {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
      } else {
        word.push_back(list[i]);
      }
    }
    begin = end + 1;
    // WinHTTP separates its list by blanks as well as ";": "a:1 b:2".
    for (std::size_t w = 0; w < words.size(); ++w) {
      std::optional<TProxySettings> candidate;
      const std::string kind = words[w];
      if (EqualsIgnoringCase(kind, "DIRECT")) {
        candidate = TProxySettings{};
      } else if (EqualsIgnoringCase(kind, "PROXY") || EqualsIgnoringCase(kind, "HTTP")) {
        // A PROXY or HTTP word with nothing after it yields no candidate.
        if (w + 1 < words.size()) candidate = HostPort(words[++w]);
      } else if (EqualsIgnoringCase(kind, "SOCKS") || EqualsIgnoringCase(kind, "SOCKS4") ||
                 EqualsIgnoringCase(kind, "SOCKS5") || EqualsIgnoringCase(kind, "HTTPS")) {
        ++w;  // its address goes with it
      } else if (kind.find('=') == std::string::npos) {
        std::string address = kind;
        const std::size_t scheme = address.find("://");
        if (scheme != std::string::npos) {
          if (!EqualsIgnoringCase(address.substr(0, scheme), "http")) continue;
          address = address.substr(scheme + 3);
        }
        candidate = HostPort(address);
      }
      // A candidate is kept only with a host, or with neither host nor port (DIRECT). ":8080"
      // gives a candidate with a port but no host, so it is dropped. A repeat of an earlier
      // candidate is also dropped, so the first position stands.
      if (candidate && (!candidate->Host.empty() || candidate->Port.empty()) &&
          std::find(candidates.begin(), candidates.end(), *candidate) == candidates.end())
        candidates.push_back(*candidate);
    }
    if (end == list.size()) break;
  }
  return candidates;
}

TProxyDetection DetectProxyFrom(const TSystemProxyConfig& config, const std::string& url, TFindProxyProc findProxy) {
  TProxyDetection detection;
  std::string host, port;
  if (ProxyHostPortFromString(config.Proxy, host, port)) {
    detection.Source = TProxySource::Manual;
    detection.Candidates.push_back({host, port, "", ""});
    return detection;
  }
  if (!config.AutoDetect && config.AutoConfigUrl.empty()) return detection;
  detection.Script = config.AutoConfigUrl.empty() ? std::string("WPAD") : config.AutoConfigUrl;
  std::string proxies, error;
  // A missing findProxy counts as a failure, with an empty Error.
  if (findProxy == nullptr || !findProxy(url, config.AutoDetect, config.AutoConfigUrl, proxies, error)) {
    detection.Source = TProxySource::AutoFailed;
    detection.Error = error;
    return detection;
  }
  detection.Source = TProxySource::AutoScript;
  detection.Candidates = ParseProxyList(proxies);
  // An answer with no usable entry becomes one DIRECT candidate, so AutoScript never comes with an
  // empty list.
  if (detection.Candidates.empty()) detection.Candidates.emplace_back();  // "" is DIRECT
  return detection;
}

TProxyDetection DetectProxy(const std::string& url) {
  TSystemProxyConfig config;
  try {
    if (!ReadIEProxyConfig(config)) return {};
  } catch (const std::exception&) {
    return {};
  }
  return DetectProxyFrom(config, url);
}

std::string DescribeProxyDetection(const TProxyDetection& detection) {
  switch (detection.Source) {
    case TProxySource::None:
      return sdetectednoproxy;
    case TProxySource::Manual:
      return FormatStr(sdetectedproxy, Describe(detection.First()));
    case TProxySource::AutoFailed:
      return FormatStr(sautoconfignoanswer, detection.Script);
    case TProxySource::AutoScript:
      break;
  }
  // The answer first: a long script address is what a narrow window cuts off.
  std::string text = "Detectado: ";
  for (std::size_t i = 0; i < detection.Candidates.size(); ++i) {
    if (i > 0) text += ", depois ";
    text += Describe(detection.Candidates[i]);
  }
  return text + " (" + detection.Script + ")";
}

}  // namespace kiv
