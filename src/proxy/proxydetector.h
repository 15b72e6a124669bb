#pragma once
// TProxyDetector finds the proxy for the update server away from the
// window's thread: reading an automatic configuration (WPAD, a PAC script)
// and trying its candidates can take the system's time-outs, several
// seconds each, and a window whose thread waits for them neither paints nor
// answers. The detection runs on a thread of the detector's own; its result
// comes back to the window's thread through the toolkit's message loop
// (TApplication::PostAsyncCall), never touching a control from the worker.
//
// A detection may never end: Wine's WinHTTP waits for a PAC or WPAD server
// that accepts and never answers with no time-out at all, and Windows' own
// time-outs run to minutes. So the destructor does not wait for it: the
// worker is left to finish on its own, its result dropped, and nothing of
// the detector or the toolkit is touched by it once the detector is gone
// (what it needs lives in a state it shares). The detect function must
// therefore own what it uses (capture by value).

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/proxysettings.h"

namespace kiv {

struct TDetectedProxy {
  // For the windows: DescribeProxyDetection's line.
  std::string Description;
  // The proxy to propose (a candidate of the automatic configuration that
  // answered, DIRECT as one without a host); none when nothing is proposed.
  std::optional<TProxySettings> Proposal;
};

class TProxyDetector {
 public:
  // Runs on the detector's thread; must not touch the toolkit, and may
  // outlive the detector. An exception counts as nothing detected.
  using TDetect = std::function<TDetectedProxy()>;
  // Runs on the window's thread, from its message loop, once.
  using TDelivered = std::function<void(const TDetectedProxy&)>;

  TProxyDetector(TDetect detect, TDelivered delivered);
  ~TProxyDetector();
  TProxyDetector(const TProxyDetector&) = delete;
  TProxyDetector& operator=(const TProxyDetector&) = delete;

  // The detection ended (its result may not have been delivered yet).
  bool Done() const;
  // On the window's thread: waits for the detection, running `pump` (which
  // processes the window's messages) about every 50 ms meanwhile, then
  // delivers the result now unless it was delivered already. Gives up
  // without delivering as soon as `wanted` (when given) says false after a
  // pump: the window that waited was closed meanwhile. True when delivered.
  bool WaitAndDeliver(const std::function<void()>& pump, const std::function<bool()>& wanted = {});

 private:
  struct TShared;
  void Deliver();

  TDelivered delivered_;
  bool handedOver_ = false;  // window's thread only
  std::shared_ptr<TShared> shared_;
};

}  // namespace kiv
