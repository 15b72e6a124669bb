/*
 * Probes proxy candidates in order, each with a GET that stops at the first body byte. Only the
 * status decides whether a candidate counts as reachable. ProposeSystemProxy runs the system
 * detection and probes its candidates this way.
 */
#include "update/proxychoice.h"

#include "net/httpclient.h"
#include "proxy/proxydetection.h"

namespace kiv {

namespace {

// Raised from the body notification: the status line is all a probe needs.
struct TAnswerArrived {};

bool Answers(const TProxySettings& candidate, const std::string& url, const std::string& caBundle,
             long connectTimeoutMs) {
  THTTPClient client;
  client.Proxy = candidate;
  client.CABundle = caBundle;
  client.ConnectTimeoutMs = connectTimeoutMs;
  client.StallTimeoutSeconds = 15;
  // Throwing aborts the transfer as soon as any body arrives; the throw is caught just below, and
  // the status is read afterwards.
  client.OnBody = [](const char*, std::size_t) { throw TAnswerArrived(); };
  try {
    client.HTTPMethod("GET", url);
  } catch (const TAnswerArrived&) {
  }
  const int code = client.ResultCode();
  if (code == 407) return true;
  // The proxy answered but could not reach the server.
  if (!candidate.Host.empty() && (code == 502 || code == 503 || code == 504)) return false;
  // A code of 500 with an empty result string counts as no answer at all; every other code counts
  // as reaching the server.
  return code != 500 || !client.ResultString().empty();
}

}  // namespace

std::size_t ChooseReachableProxy(const std::vector<TProxySettings>& candidates, const std::string& url,
                                 const std::string& caBundle, long connectTimeoutMs) {
  // With zero or one candidate nothing is probed and index 0 is returned, so callers must not
  // index an empty list with it.
  if (candidates.size() <= 1) return 0;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (Answers(candidates[i], url, caBundle, connectTimeoutMs)) return i;
  return 0;
}

TDetectedProxy ProposeSystemProxy(const std::string& url, bool anySource) {
  TDetectedProxy result;
  try {
    const TProxyDetection detection = DetectProxy(url);
    result.Description = DescribeProxyDetection(detection);
    // Candidates are proposed only when they came from an automatic configuration script, unless
    // anySource is set. The probe uses the default CA bundle and timeout.
    if (!detection.Candidates.empty() && (anySource || detection.Source == TProxySource::AutoScript))
      result.Proposal = detection.Candidates[ChooseReachableProxy(detection.Candidates, url)];
  } catch (const std::exception&) {
    // Nothing proposed: the fields keep what they hold.
  }
  return result;
}

}  // namespace kiv
