#include "proxy/proxydetector.h"

#include <chrono>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "gui/application.h"

namespace kiv {

// What the worker and the detector share; the worker keeps it alive after
// the detector is gone.
struct TProxyDetector::TShared {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;       // under mutex
  bool abandoned = false;  // under mutex: the detector is gone, nothing is posted
  TDetectedProxy result;   // under mutex, written before done
};

TProxyDetector::TProxyDetector(TDetect detect, TDelivered delivered)
    : delivered_(std::move(delivered)), shared_(std::make_shared<TShared>()) {
  const auto work = [shared = shared_, owner = this, detect = std::move(detect)] {
    TDetectedProxy result;
    try {
      if (detect) result = detect();
    } catch (...) {
      result = TDetectedProxy{};  // nothing detected: the fields stay as they are
    }
    {
      std::lock_guard lock(shared->mutex);
      shared->result = std::move(result);
      shared->done = true;
      // Posted under the shared lock: the detector marks the state abandoned
      // under the same lock before it drops what was posted for it, so a call
      // for a detector that is gone can neither stay queued nor come later.
      if (!shared->abandoned) {
        try {
          Application().PostAsyncCall(owner, [owner] { owner->Deliver(); });
        } catch (...) {
          // Without the posted call the result waits for WaitAndDeliver.
        }
      }
    }
    shared->ended.notify_all();
  };
  try {
    std::thread(work).detach();
  } catch (const std::system_error&) {
    work();  // no thread to be had: detected here, as before
  }
}

TProxyDetector::~TProxyDetector() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->abandoned = true;
  }
  Application().RemoveAsyncCalls(this);
}

bool TProxyDetector::Done() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->done;
}

bool TProxyDetector::WaitAndDeliver(const std::function<void()>& pump, const std::function<bool()>& wanted) {
  for (;;) {
    {
      std::unique_lock lock(shared_->mutex);
      if (shared_->ended.wait_for(lock, std::chrono::milliseconds(50), [this] { return shared_->done; })) break;
    }
    if (pump) pump();
    if (wanted && !wanted()) return false;
  }
  Deliver();
  return true;
}

void TProxyDetector::Deliver() {
  if (handedOver_) return;
  handedOver_ = true;
  TDetectedProxy result;
  {
    std::lock_guard lock(shared_->mutex);
    result = shared_->result;
  }
  if (delivered_) delivered_(result);
}

}  // namespace kiv
