/*
 * Takes a snapshot of the fields and the choice, then starts the detector with Delivered as its
 * callback. Delivered always shows the description, but it applies the proposal only while the
 * fields and the choice still match that snapshot.
 */
#include "proxy/proxyfieldsdetection.h"

#include <utility>

#include "core/resources.h"

namespace kiv {

// before_ and manualBefore_ are set ahead of detector_, in declaration order, so the snapshot is
// taken before any result can arrive.
TProxyFieldsDetection::TProxyFieldsDetection(TProxyFields& fields, TProxyDetector::TDetect detect)
    : fields_(fields),
      before_(Shown()),
      manualBefore_(fields.ManualProxyRadioButton.Checked()),
      detector_(std::move(detect), [this](const TDetectedProxy& detected) { Delivered(detected); }) {
  // The result comes from the message loop, never before this returned.
  fields_.DetectedProxyLabel.SetCaption(sdetectingproxy);
}

TProxySettings TProxyFieldsDetection::Shown() const {
  return {fields_.ServidorEdit.Text(), fields_.PortaEdit.Text(), fields_.UsuarioEdit.Text(), fields_.SenhaEdit.Text()};
}

void TProxyFieldsDetection::Wait(const std::function<void()>& pump, const std::function<bool()>& wanted) {
  if (delivered_) return;
  fields_.DetectedProxyLabel.SetCaption(swaitingproxydetection);
  detector_.WaitAndDeliver(pump, wanted);
}

void TProxyFieldsDetection::Delivered(const TDetectedProxy& detected) {
  delivered_ = true;
  fields_.DetectedProxyLabel.SetCaption(detected.Description);
  // If any edit was typed in or the choice changed since construction, the user's values stay and
  // only the line changes.
  if (!detected.Proposal || Shown() != before_ || fields_.ManualProxyRadioButton.Checked() != manualBefore_) return;
  // In this order: the port field checks every change.
  fields_.ServidorEdit.SetText(detected.Proposal->Host);
  fields_.PortaEdit.SetText(detected.Proposal->Port);
  fields_.UsuarioEdit.SetText(detected.Proposal->User);
  fields_.SenhaEdit.SetText(detected.Proposal->Password);
  if (detected.Proposal->HasProxy())
    fields_.Enable();
  else
    fields_.Disable();
}

}  // namespace kiv
