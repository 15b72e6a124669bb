#pragma once
// TProxyFieldsDetection fills a window's proxy fields from a detection that
// runs away from the window's thread (TProxyDetector), so that the window
// shows at once: the detected-proxy line says sdetectingproxy until the
// detection ends, then its description; its proposal fills the four fields
// and the choice, unless the user changed them meanwhile (what the user
// typed or chose stands). A window that must not go on before the detection
// ended calls Wait. Made once the fields hold what to show meanwhile; owned
// by the window (after its controls, so that it goes first).

#include <functional>

#include "platform/proxysettings.h"
#include "proxy/proxydetector.h"
#include "proxy/proxyfields.h"

namespace kiv {

class TProxyFieldsDetection {
 public:
  TProxyFieldsDetection(TProxyFields& fields, TProxyDetector::TDetect detect);
  TProxyFieldsDetection(const TProxyFieldsDetection&) = delete;
  TProxyFieldsDetection& operator=(const TProxyFieldsDetection&) = delete;

  bool Pending() const noexcept { return !delivered_; }
  // The line says swaitingproxydetection while it waits for the detection,
  // `pump` (the window's messages) running meanwhile; then the result is
  // filled in. Nothing when it was delivered already. Gives up when `wanted`
  // says false after a pump (the window was closed while it waited).
  void Wait(const std::function<void()>& pump, const std::function<bool()>& wanted = {});

 private:
  void Delivered(const TDetectedProxy& detected);
  TProxySettings Shown() const;

  TProxyFields& fields_;
  TProxySettings before_;
  bool manualBefore_ = false;
  bool delivered_ = false;
  TProxyDetector detector_;  // last: its result may arrive as soon as it exists
};

}  // namespace kiv
