#pragma once
// TProxyDetector finds the proxy for the update server away from the
// window's thread: reading an automatic configuration (WPAD, a PAC script)
// and trying its candidates can take the system's time-outs, several
// seconds each, and a window whose thread waits for them neither paints nor
// answers. The detection runs on a thread of the detector's own; its result
// comes back to the window's thread through the toolkit's message loop
// (TApplication::PostAsyncCall), never touching a control from the worker.
//
// The destructor waits for the detection to end (the thread is the
// detector's) and drops a result not delivered yet.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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
  // Runs on the detector's thread; must not touch the toolkit. An exception
  // counts as nothing detected.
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
  // delivers the result now unless it was delivered already.
  void WaitAndDeliver(const std::function<void()>& pump);

 private:
  void Deliver();

  TDelivered delivered_;
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;        // under mutex_
  bool handedOver_ = false;  // window's thread only
  TDetectedProxy result_;    // written by the worker before done_
  std::thread thread_;       // last: it reads the members above
};

}  // namespace kiv
