#pragma once
// How a backend plugs into the toolkit.
//
// The portable part (src/gui/*.cpp, library kiv_gui) owns every control's
// state: bounds, caption/text, visibility, enabled, font, colour, checked,
// lines, position... Reading a property never asks the backend. A backend
// (src/gui/headless/ or src/gui/win32/, one per executable) supplies:
//
//   1. the free functions below, and those of dialogs.h;
//   2. a TNativePeer per control, created through backend::CreatePeer.
//
// Peers. A form creates the peers of itself and of every control below it,
// parents before children and siblings in creation order, the first time it
// is shown (TForm::HandleNeeded); controls added later get theirs at the next
// Show. At CreatePeer time the control is fully constructed and its parent's
// peer exists: the peer reads the whole current state from the control (see
// control.h, stdctrls.h, extctrls.h, comctrls.h, form.h; switch on
// control.Kind() and static_cast to the class named there). Afterwards every
// state change made through the portable API calls peer->Changed(what) after
// the new value is stored; the peer re-reads what it needs. A peer is
// destroyed before its control, and children's peers before their parent's;
// a peer's destructor must not call into its control (it may be partly
// destroyed) and must not fire events. A peer whose native window cannot be
// created throws (EOSError): the form is then neither shown nor modal.
//
// Native events go the other way through the controls' Native*() members
// (TButton::NativeClick, TEdit::NativeKeyPress / NativeTextChanged,
// TMemo::NativeTextChanged, TRadioButton/TCheckBox::NativeClick,
// TForm::NativeCloseBox / NativeActivated / NativeFocusChanged /
// NativeResized). They update the state and fire the user's events. A peer
// must not report back a change the portable side pushed to it (e.g. the
// EN_CHANGE caused by its own SetWindowText): Native*TextChanged ignores a
// text equal to the stored one, which covers the usual echo.
//
// Pages of a TPageControl are plain containers: the page control keeps the
// active page visible and the others hidden (tabs are never shown), so a
// backend needs no tab control.
//
// Radio buttons that share a parent form one group; the portable side keeps
// at most one checked. Programmatic SetChecked does not fire OnClick; only a
// click by the user (NativeClick) does.
//
// Focus and the default button: TWinControl::SetFocus records the form's
// ActiveControl and calls Changed(TChange::Focus) on the control's peer (when
// the form is not shown yet, the backend applies ActiveControl when it
// shows the form). TButton::Default() marks the button Enter presses;
// when several are marked, the first visible and enabled one in tab order
// counts (TForm::DefaultButton). TForm::TabSequence gives the keyboard order.

#include <memory>

#include "gui/graphics.h"

namespace kiv {

class TControl;
class TForm;

// What changed on a control; the peer re-reads the corresponding state.
enum class TChange {
  Bounds,   // Left/Top/Width/Height (form: screen position and client size)
  Visible,  // form: shown or hidden (after OnShow ran)
  Enabled,
  Text,  // caption or text
  Font,
  Color,
  TabOrder,  // TabOrder or TabStop
  Focus,     // the control should receive the keyboard focus now
  // TEdit
  MaxLength,
  NumbersOnly,
  PasswordChar,
  ReadOnly,   // also TMemo
  Selection,  // SelStart/SelLength
  // TMemo
  Lines,      // all lines replaced (also: cleared)
  LineAdded,  // TMemo::LastAdded() lines appended at the end
  ScrollBars,
  WantReturns,
  ScrollPos,  // scroll to VertScrollPos() (a huge value: the last line)
  // TButton
  Default,
  // TRadioButton / TCheckBox
  Checked,
  // TProgressBar
  Range,
  Position,
  Smooth,
  // TLabel
  WordWrap,
  // TImage
  Picture,
  // TForm
  BorderStyle,
  BorderIcons,
  ShowInTaskBar,
  ModalBegin,  // the form is about to run modally: disable the other forms
  ModalEnd,    // the modal run ended: enable them again
};

class TNativePeer {
 public:
  virtual ~TNativePeer() = default;
  virtual void Changed(TChange what) = 0;
};

namespace backend {

// Creates the native counterpart of `control` (see above).
std::unique_ptr<TNativePeer> CreatePeer(TControl& control);

// Once at start: common controls, DPI, the application icon from the
// executable's "MAINICON" resource (used by every form).
void Initialize();

// Dispatches every message already pending, then returns.
void ProcessMessages();

// Waits for at least one message and dispatches it (one step of a message
// loop). The loops of TApplication::Run and TForm::ShowModal call it until
// their end condition holds.
void HandleMessage();

// Makes a HandleMessage that waits return soon (called when a loop's end
// condition became true outside a dispatched message, or from another
// thread when it posted a call for the loop).
void WakeUp();

// The primary screen's size in logical (96-DPI) pixels.
TSize ScreenSize();

// How much a form's outer size exceeds its client size (frame, caption bar)
// for its border style and icons, in logical pixels. {0, 0} for bsNone.
TSize NonClientSize(const TForm& form);

}  // namespace backend
}  // namespace kiv
