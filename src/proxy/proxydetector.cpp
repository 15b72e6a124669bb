#include "proxy/proxydetector.h"

#include <chrono>
#include <exception>
#include <utility>

#include "gui/application.h"

namespace kiv {

TProxyDetector::TProxyDetector(TDetect detect, TDelivered delivered) : delivered_(std::move(delivered)) {
  const auto work = [this, detect = std::move(detect)] {
    TDetectedProxy result;
    try {
      if (detect) result = detect();
    } catch (...) {
      result = TDetectedProxy{};  // nothing detected: the fields stay as they are
    }
    {
      std::lock_guard lock(mutex_);
      result_ = std::move(result);
      done_ = true;
    }
    ended_.notify_all();
    try {
      Application().PostAsyncCall(this, [this] { Deliver(); });
    } catch (...) {
      // Without the posted call the result waits for WaitAndDeliver.
    }
  };
  try {
    thread_ = std::thread(work);
  } catch (const std::system_error&) {
    work();  // no thread to be had: detected here, as before
  }
}

TProxyDetector::~TProxyDetector() {
  if (thread_.joinable()) thread_.join();
  Application().RemoveAsyncCalls(this);
}

bool TProxyDetector::Done() const {
  std::lock_guard lock(mutex_);
  return done_;
}

void TProxyDetector::WaitAndDeliver(const std::function<void()>& pump) {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (ended_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; })) break;
    }
    if (pump) pump();
  }
  Deliver();
}

void TProxyDetector::Deliver() {
  if (handedOver_) return;
  handedOver_ = true;
  TDetectedProxy result;
  {
    std::lock_guard lock(mutex_);
    result = result_;
  }
  if (delivered_) delivered_(result);
}

}  // namespace kiv
