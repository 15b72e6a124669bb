#pragma once
// Native peers of the Win32 backend: one per control (see gui/backend.h).
// Every control except a picture box is a real child window of its parent's
// window, so its caption or text is the native window text; a picture box is
// drawn by its parent. Positions are logical (96-DPI) pixels scaled by the
// DPI of the form's monitor.

#include <windows.h>

#include <exception>
#include <map>
#include <vector>

#include "gui/backend.h"
#include "gui/control.h"
#include "gui/win32/gdiobject.h"

namespace kiv::win32 {

class TFormPeer;

class TWin32Peer : public TNativePeer {
 public:
  explicit TWin32Peer(TControl& control) : control_(control) {}
  ~TWin32Peer() override;
  TWin32Peer(const TWin32Peer&) = delete;
  TWin32Peer& operator=(const TWin32Peer&) = delete;

  TControl& Control() const { return control_; }
  HWND Handle() const { return hwnd_; }
  // The peer that owns a window (null for windows of other code).
  static TWin32Peer* FromHandle(HWND hwnd);

  void Changed(TChange what) override;

  // A WM_COMMAND notification sent by this control's window.
  virtual void Command(WORD code) {}
  // Answers WM_CTLCOLOR* for this control; null lets the system choose.
  virtual HBRUSH CtlColor(HDC dc) { return nullptr; }
  // The monitor's DPI changed: fonts and bounds again.
  virtual void ApplyDpi();
  // Containers: paints the background of the given area (client
  // coordinates of this window) into dc, with its origin at the area's
  // top-left corner: colour and pictures.
  virtual void PaintBackground(HDC dc, const RECT& area) {}
  // Containers: the solid brush of the background.
  virtual HBRUSH BackgroundBrush() { return GetSysColorBrush(COLOR_BTNFACE); }
  // Called on the window the native window was destroyed by the system.
  void WindowDestroyed() { hwnd_ = nullptr; }

  UINT Dpi() const;
  int S(int logical) const;  // scaled to the form's DPI
  TFormPeer* FormPeer() const;

 protected:
  // Creates the child window with the given class and styles inside the
  // parent's window at the control's bounds, and applies the common state.
  void CreateChild(const wchar_t* className, DWORD style, DWORD exStyle);
  // Called after creation and on Text/Font/Bounds changes.
  virtual void ApplyBounds();
  void ApplyFont();
  void ApplyText();
  RECT ScaledBounds() const;
  TWin32Peer* ParentPeer() const;
  // The brush that paints this child's background like its parent's
  // surface (the parent's pictures included where they lie under it).
  HBRUSH ParentSurfaceBrush(HDC dc);
  COLORREF TextColor() const;

  TControl& control_;
  HWND hwnd_ = nullptr;
  TFont font_;
  TBrush ownBrush_;
  TBrush surfaceBrush_;
  int id_ = 0;
};

// The colour a container paints (its own, or its parent's when clDefault).
COLORREF EffectiveBackground(const TControl& control);

// Exceptions raised by event handlers while a message was dispatched are kept
// here and raised again by the message loop once DispatchMessage returned
// (they must not unwind through the system's code).
void KeepException(std::exception_ptr error);
void RethrowKept();

// Window procedures run the control's handlers through this guard.
template <typename F>
void Guarded(F&& f) {
  try {
    f();
  } catch (...) {
    KeepException(std::current_exception());
  }
}

// Window classes of the backend.
extern const wchar_t kFormClass[];
extern const wchar_t kContainerClass[];
void RegisterClasses();
HICON ApplicationIcon(bool small);

// Keyboard order is the z-order of sibling windows: sorts the child windows
// of `control` by TabOrder (creation order among equals); `frame`, a group
// box's frame, stays below them.
void SortChildren(const TControl& control, HWND frame);

// Handles the messages every container (form, panel, page...) gets from
// its children. Returns true when handled, with the result.
bool ContainerMessage(TWin32Peer& self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

std::unique_ptr<TNativePeer> CreateFormPeer(TControl& control);
std::unique_ptr<TNativePeer> CreateContainerPeer(TControl& control);
std::unique_ptr<TNativePeer> CreateImagePeer(TControl& control);
std::unique_ptr<TNativePeer> CreateLabelPeer(TControl& control);
std::unique_ptr<TNativePeer> CreateEditPeer(TControl& control);
std::unique_ptr<TNativePeer> CreateMemoPeer(TControl& control);
std::unique_ptr<TNativePeer> CreateButtonPeer(TControl& control);
std::unique_ptr<TNativePeer> CreateProgressBarPeer(TControl& control);

// Draws the pictures among `parent`'s children that intersect `area`
// (client coordinates of the parent's window) into dc, whose origin is the
// area's top-left corner.
void PaintPictures(const TControl& parent, HDC dc, const RECT& area);

}  // namespace kiv::win32
