/*
 * Implements the top-level window. It stores the client size and derives the outer size by adding
 * the backend's frame size. It runs a modal loop that alternates queued application calls with
 * backend messages, and routes close requests through OnClose. Keyboard order comes from a
 * depth-first walk of the control tree. The backend reports activation, focus, size and position
 * through the Native* methods.
 */
#include "gui/form.h"

#include <algorithm>
#include <stdexcept>

#include "gui/application.h"
#include "gui/stdctrls.h"

namespace kiv {
namespace {

// Every control below `parent` in keyboard order: siblings by TabOrder, then
// creation order; containers are entered where they stand.
void CollectInTabOrder(const TWinControl& parent, std::vector<TControl*>& out) {
  // Copies the children so sorting leaves creation order untouched; stable_sort keeps creation
  // order among equal TabOrders.
  std::vector<TControl*> children = parent.Controls();
  std::stable_sort(children.begin(), children.end(),
                   [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (TControl* c : children) {
    out.push_back(c);
    if (auto* w = dynamic_cast<TWinControl*>(c)) CollectInTabOrder(*w, out);
  }
}

}  // namespace

TForm::TForm(std::string name) : TWinControl(TControlKind::Form, nullptr, std::move(name)) {
  // Forms start hidden; calling the base setter skips TForm::SetVisible, so no window is created
  // and OnShow does not run during construction.
  TControl::SetVisible(false);
  UpdateOuterSize();
}

TForm::~TForm() {
  // A form destroyed while modal still ends its modal state so the peer is told.
  if (modal_) {
    modal_ = false;
    Changed(TChange::ModalEnd);
  }
  // The native window goes while the object is still a whole TForm.
  DestroyPeerTree();
  Application().FormDestroyed(this);
}

void TForm::UpdateOuterSize() {
  const TSize nc = backend::NonClientSize(*this);
  // Only the outer size changes; Left and Top stay. Client 400x300 with a 16x39 frame gives an
  // outer size of 416x339.
  SetBoundsRaw(Left(), Top(), clientWidth_ + nc.Width, clientHeight_ + nc.Height);
}

void TForm::SetClientSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const int dw = width - clientWidth_;
  const int dh = height - clientHeight_;
  if (dw == 0 && dh == 0) return;
  clientWidth_ = width;
  clientHeight_ = height;
  UpdateOuterSize();
  // Children are re-anchored by the client-size change computed before it was stored.
  Changed(TChange::Bounds);
  ApplyAnchors(dw, dh);
}

void TForm::SetBounds(int left, int top, int width, int height) {
  const TSize nc = backend::NonClientSize(*this);
  if (left != Left() || top != Top()) {
    SetBoundsRaw(left, top, Width(), Height());
    Changed(TChange::Bounds);
  }
  // Outer size becomes client size through the current frame; the client size is floored at zero,
  // so a width below the frame width gives client width 0.
  SetClientSize(width - nc.Width, height - nc.Height);
}

void TForm::CentreOnScreen() {
  const TSize screen = backend::ScreenSize();
  // Example: a screen 1920 wide and a form 417 wide give left (1920 - 417) / 2 = 751.
  SetBounds((screen.Width - Width()) / 2, (screen.Height - Height()) / 2, Width(), Height());
}

void TForm::SetBorderStyle(TBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  UpdateOuterSize();
  Changed(TChange::BorderStyle);
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  if (icons == borderIcons_) return;
  borderIcons_ = icons;
  UpdateOuterSize();
  Changed(TChange::BorderIcons);
}

void TForm::SetShowInTaskBar(TShowInTaskBar v) {
  if (v == showInTaskBar_) return;
  showInTaskBar_ = v;
  Changed(TChange::ShowInTaskBar);
}

void TForm::SetVisible(bool visible) {
  if (visible == Visible()) return;
  if (visible) {
    HandleNeeded();
    if (OnShow) OnShow(*this);
    if (Visible()) return;  // OnShow showed it already
  }
  TControl::SetVisible(visible);
}

TModalResult TForm::ShowModal() {
  if (modal_) throw std::logic_error("ShowModal: form " + Name() + " is already modal");
  TApplication& app = Application();
  // Before the form counts as modal: a window that cannot be created leaves nothing disabled or modal behind.
  HandleNeeded();
  modalResult_ = mrNone;
  modal_ = true;
  Changed(TChange::ModalBegin);
  Show();
  for (;;) {
    if (app.Terminated()) {
      // Termination ends the loop; a result already set is kept, otherwise it becomes mrCancel.
      if (modalResult_ == mrNone) modalResult_ = mrCancel;
      break;
    }
    if (modalResult_ != mrNone) {
      // Close already ran OnClose and hid the form, so the result stands.
      if (!Visible()) break;  // closed through Close
      TCloseAction action = TCloseAction::caHide;
      if (OnClose) OnClose(*this, action);
      if (action != TCloseAction::caNone) break;
      // OnClose refused: the loop keeps running with no result.
      modalResult_ = mrNone;
      continue;
    }
    if (!Visible()) {  // hidden by code
      modalResult_ = mrCancel;
      break;
    }
    // Queued calls run before the loop waits for the next message.
    if (app.RunPostedCalls()) continue;
    backend::HandleMessage();
  }
  Hide();
  modal_ = false;
  Changed(TChange::ModalEnd);
  return modalResult_;
}

void TForm::SetModalResult(TModalResult result) {
  modalResult_ = result;
  // Wakes a waiting message loop so ShowModal sees the new result.
  if (modal_ && result != mrNone) backend::WakeUp();
}

bool TForm::Close() {
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) OnClose(*this, action);
  if (action == TCloseAction::caNone) return false;
  if (modal_ && modalResult_ == mrNone) modalResult_ = mrCancel;
  Hide();
  Application().FormClosed(this);
  if (modal_) backend::WakeUp();
  return true;
}

void TForm::QueueCall(std::function<void()> call) { Application().QueueAsyncCall(this, std::move(call)); }

void TForm::SetActiveControl(TControl* control) {
  activeControl_ = control;
  if (control) {
    // Only the focused control's peer is told; without a peer the control just becomes
    // ActiveControl for later.
    if (TNativePeer* peer = control->Peer()) peer->Changed(TChange::Focus);
  }
}

TButton* TForm::DefaultButton() {
  std::vector<TControl*> all;
  CollectInTabOrder(*this, all);
  for (TControl* c : all) {
    if (c->Kind() != TControlKind::Button) continue;
    auto* b = static_cast<TButton*>(c);
    if (b->Default() && b->IsShowing() && b->IsEnabled()) return b;
  }
  return nullptr;
}

std::vector<TControl*> TForm::TabSequence() {
  std::vector<TControl*> all;
  CollectInTabOrder(*this, all);
  std::vector<TControl*> out;
  for (TControl* c : all) {
    if (c->TabStop() && c->CanFocus()) out.push_back(c);
  }
  return out;
}

void TForm::DoCreate() {
  if (OnCreate) OnCreate(*this);
}

void TForm::NativeActivated() {
  Application().FormActivated(this);
  if (OnActivate) OnActivate(*this);
}

void TForm::NativeResized(int clientWidth, int clientHeight) { SetClientSize(clientWidth, clientHeight); }

// Stores the reported position without Changed, so the peer is not told back a position it
// reported.
void TForm::NativeMoved(int left, int top) { SetBoundsRaw(left, top, Width(), Height()); }

void TForm::ControlDestroyed(TControl* control) {
  if (activeControl_ == control) activeControl_ = nullptr;
}

}  // namespace kiv
