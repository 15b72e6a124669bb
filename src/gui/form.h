#pragma once
// TForm: a top-level window. Windows of the program derive from it, build
// their controls as members in their constructor and attach their handlers.
// Create them with CreateForm (application.h) so that OnCreate runs.

#include <functional>
#include <string>
#include <vector>

#include "gui/control.h"
#include "gui/dialogs.h"

namespace kiv {

class TButton;
class TForm;
using TCloseEvent = std::function<void(TForm& sender, TCloseAction& action)>;

class TForm : public TWinControl {
 public:
  explicit TForm(std::string name);
  ~TForm() override;

  // Left/Top: screen position of the outer window. Width/Height: outer size
  // = client size + backend::NonClientSize. The client size is what the
  // layouts give; it stays fixed when the border style changes.
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  void SetClientSize(int width, int height);
  TSize ClientSize() const override { return {clientWidth_, clientHeight_}; }
  // Outer bounds; sets the client size to the outer size minus the frame.
  void SetBounds(int left, int top, int width, int height) override;
  // Centres the outer window on the screen: (screen - size) / 2, truncated.
  void CentreOnScreen();

  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  TShowInTaskBar ShowInTaskBar() const { return showInTaskBar_; }
  void SetShowInTaskBar(TShowInTaskBar v);

  // Shows the form (creating the native windows the first time): OnShow
  // runs first, then the window appears; the backend then activates it
  // (OnActivate). Showing a visible form does nothing.
  void SetVisible(bool visible) override;
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  // Shows the form modally: the other forms are disabled and a message loop
  // runs until ModalResult becomes non-zero or the form is closed (Close
  // sets mrCancel). A non-zero ModalResult set by code first asks OnClose;
  // a refusal resets it and the loop goes on. Returns the ModalResult; the
  // form is hidden afterwards. Also returns (mrCancel) when the application
  // terminates.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result);
  bool Modal() const { return modal_; }

  // A close request (Close, the close box, Alt+F4): OnClose decides with
  // the action (default caHide). caNone refuses: returns false and nothing
  // changes. Otherwise the form is hidden (a modal form gets mrCancel unless
  // it has a result), and when it is the application's main form the
  // running message loop is told to end. Returns whether it closed.
  bool Close();

  // Application().QueueAsyncCall for a call that uses this form: it runs from
  // the message loop after the current handler has returned, and never once
  // the form is destroyed.
  void QueueCall(std::function<void()> call);

  // The control with the keyboard focus (or to get it when the form shows).
  TControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TControl* control);
  // The button Enter presses: the first showing, enabled button with
  // Default() set, in tab order; null when there is none.
  TButton* DefaultButton();
  // Showing, enabled controls with TabStop, in keyboard order (depth-first,
  // siblings by TabOrder then creation order).
  std::vector<TControl*> TabSequence();

  // Creates the native windows not created yet (see backend.h).
  void HandleNeeded() { CreatePeerTree(); }

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnActivate;
  TCloseEvent OnClose;

  // Runs OnCreate; called by CreateForm once the object is constructed.
  void DoCreate();

  // Backend side.
  void NativeCloseBox() { Close(); }
  // The window became the active window: records it and fires OnActivate.
  void NativeActivated();
  void NativeFocusChanged(TControl* control) { activeControl_ = control; }
  // The user resized the window; the new client size, logical pixels.
  void NativeResized(int clientWidth, int clientHeight);
  void NativeMoved(int left, int top);

 private:
  friend class TControl;
  friend class TWinControl;
  void ControlDestroyed(TControl* control);
  void UpdateOuterSize();
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  TBorderStyle borderStyle_ = TBorderStyle::bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TShowInTaskBar showInTaskBar_ = TShowInTaskBar::stDefault;
  TModalResult modalResult_ = mrNone;
  bool modal_ = false;
  TControl* activeControl_ = nullptr;
};

}  // namespace kiv
