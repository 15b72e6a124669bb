/*
 * Turns a TForm into a top-level window run by the dialog manager and keeps the two in step. Style
 * bits come from BorderStyle, BorderIcons and ShowInTaskBar. The form's client size, in design
 * units, is scaled by the window's DPI, while its position is scaled by the screen DPI. Changed
 * maps each model change to a Win32 call, and WindowProc reports user moves, resizes, closing and
 * activation back to the form, with ownUpdate_ stopping the peer's own SetWindowPos calls from
 * echoing back. A modal form disables the thread's other visible, enabled windows and re-enables
 * the recorded list when it ends, hides or is destroyed.
 */
#include "gui/win32/formpeer.h"

#include "gui/application.h"
#include "gui/stdctrls.h"
#include "gui/win32/dpi.h"
#include "platform/oserror.h"
#include "platform/windows/wide.h"

namespace kiv::win32 {
namespace {

// Posted on activation: OnActivate runs once the activation is complete,
// outside WM_ACTIVATE (its handler may run long work with nested loops).
constexpr UINT kActivatedMessage = WM_APP + 1;

// param points at a pair: the form's own window, which is skipped, and the list to fill. Returning
// TRUE keeps the enumeration going over every top-level window of the thread.
BOOL CALLBACK CollectEnabled(HWND hwnd, LPARAM param) {
  auto* self = reinterpret_cast<std::pair<HWND, std::vector<HWND>*>*>(param);
  if (hwnd != self->first && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) self->second->push_back(hwnd);
  return TRUE;
}

// Visits the control's peer if it has one, then recurses depth-first into the children of any
// TWinControl. A control without a peer is skipped, but its children are still visited.
template <typename F>
void ForEachPeer(const TControl& control, F&& f) {
  if (auto* peer = static_cast<TWin32Peer*>(control.Peer())) f(*peer);
  if (const auto* container = dynamic_cast<const TWinControl*>(&control)) {
    for (const TControl* child : container->Controls()) ForEachPeer(*child, f);
  }
}

}  // namespace

// bsNone returns at once, so a captionless popup never gets border icons. Example: bsSizeable with
// biSystemMenu and biMinimize gives WS_CLIPCHILDREN, WS_OVERLAPPED, WS_CAPTION, WS_THICKFRAME,
// WS_SYSMENU and WS_MINIMIZEBOX. Without biSystemMenu the minimize and maximize flags are ignored.
DWORD FormStyle(const TForm& form) {
  DWORD style = WS_CLIPCHILDREN;
  switch (form.BorderStyle()) {
    case TBorderStyle::bsNone:
      return style | WS_POPUP;
    case TBorderStyle::bsSingle:
      style |= WS_OVERLAPPED | WS_CAPTION;
      break;
    case TBorderStyle::bsSizeable:
      style |= WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME;
      break;
    case TBorderStyle::bsDialog:
      style |= WS_POPUP | WS_CAPTION | DS_MODALFRAME;
      break;
  }
  const TBorderIcons icons = form.BorderIcons();
  if (icons & biSystemMenu) {
    style |= WS_SYSMENU;
    if (icons & biMinimize) style |= WS_MINIMIZEBOX;
    if (icons & biMaximize) style |= WS_MAXIMIZEBOX;
  }
  return style;
}

DWORD FormExStyle(const TForm& form) {
  DWORD ex = WS_EX_CONTROLPARENT;
  if (form.BorderStyle() == TBorderStyle::bsDialog) ex |= WS_EX_DLGMODALFRAME;
  // stNever makes a tool window, which has no taskbar button; any other value forces a button with
  // WS_EX_APPWINDOW.
  ex |= form.ShowInTaskBar() == TShowInTaskBar::stNever ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW;
  return ex;
}

// Used for positions, both the ones set and the ones reported in WM_MOVE; sizes use the window's
// own dpi_ instead.
UINT ScreenDpi() { return DpiOf(nullptr); }

TFormPeer::TFormPeer(TForm& form) : TWin32Peer(form) { Create(); }

// Windows disabled for a modal show are re-enabled even if the form is destroyed without a
// ModalEnd.
TFormPeer::~TFormPeer() { EnableOthers(); }

DWORD TFormPeer::Style() const { return FormStyle(Form()); }
DWORD TFormPeer::ExStyle() const { return FormExStyle(Form()); }

void TFormPeer::Create() {
  RegisterClasses();
  // Other forms belong to the main form: they stay above it and go with it.
  HWND owner = nullptr;
  if (TForm* main = Application().MainForm(); main && main != &Form() && main->Peer()) {
    owner = static_cast<TWin32Peer*>(main->Peer())->Handle();
  }
  dpi_ = ScreenDpi();
  // Set before CreateWindowExW, so the WM_SIZE and WM_MOVE sent during creation and first
  // placement are not reported to the form as user changes. It is cleared before the error is
  // raised.
  ownUpdate_ = true;
  // Created with zero size; ApplyFormBounds sets the real bounds once the DPI is known.
  hwnd_ = CreateWindowExW(ExStyle(), kFormClass, Widen(Form().Caption()).c_str(), Style(), 0, 0, 0, 0, owner, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  if (!hwnd_) {
    ownUpdate_ = false;
    RaiseLastOSError("Cannot create the window of form \"" + Form().Name() + "\"");
  }
  // The property stays on the window until WM_NCDESTROY removes it.
  SetPropW(hwnd_, L"KivPeer", this);
  ApplyFormBounds();
  // The monitor the window landed on may have another DPI than the primary one.
  const UINT dpi = DpiOf(hwnd_);
  if (dpi != dpi_) {
    dpi_ = dpi;
    ApplyFormBounds();
  }
  ownUpdate_ = false;
}

void TFormPeer::ApplyFormBounds() {
  if (!hwnd_) return;
  const UINT screen = ScreenDpi();
  // The client size, scaled by the window DPI, is grown by the frame to an outer size. The flag is
  // saved and restored rather than cleared, because Create calls this while it already holds the
  // flag.
  const SIZE outer = WindowSizeForClient(Scale(Form().ClientWidth(), dpi_), Scale(Form().ClientHeight(), dpi_), Style(),
                                         ExStyle(), dpi_);
  const bool saved = ownUpdate_;
  ownUpdate_ = true;
  SetWindowPos(hwnd_, nullptr, Scale(Form().Left(), screen), Scale(Form().Top(), screen), outer.cx, outer.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ownUpdate_ = saved;
}

void TFormPeer::ApplyStyles() {
  // The current WS_VISIBLE and WS_DISABLED bits are kept, since Style() does not carry them;
  // otherwise restyling would hide or re-enable the window. After SWP_FRAMECHANGED the bounds are
  // applied again, because a new frame changes the outer size needed for the same client size.
  SetWindowLongPtrW(
      hwnd_, GWL_STYLE,
      static_cast<LONG_PTR>(Style() | (GetWindowLongPtrW(hwnd_, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED))));
  SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, static_cast<LONG_PTR>(ExStyle()));
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  ApplyFormBounds();
}

void TFormPeer::DisableOthers() {
  std::pair<HWND, std::vector<HWND>*> param{hwnd_, &disabled_};
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&param));
  // The windows are collected first and disabled afterwards, and each is recorded in disabled_ so
  // that EnableOthers can undo it.
  for (HWND hwnd : disabled_) EnableWindow(hwnd, FALSE);
}

void TFormPeer::EnableOthers() {
  // Before this form hides, so that Windows activates the window below it
  // rather than another program's.
  for (HWND hwnd : disabled_) {
    // A recorded window may have been destroyed while the form was modal.
    if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
  }
  disabled_.clear();
}

// Each button with a handle is restyled as a plain push button, except the chosen one. id stays 0
// when there is no default button or the default button has no handle, so DM_SETDEFID then clears
// the dialog's default.
void TFormPeer::UpdateDefaultButton() {
  if (!hwnd_) return;
  TButton* chosen = Form().DefaultButton();
  int id = 0;
  ForEachPeer(Form(), [&](TWin32Peer& peer) {
    if (peer.Control().Kind() != TControlKind::Button || !peer.Handle()) return;
    const bool isDefault = &peer.Control() == chosen;
    if (isDefault) id = GetDlgCtrlID(peer.Handle());
    SendMessageW(peer.Handle(), BM_SETSTYLE, (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | BS_NOTIFY, TRUE);
  });
  SendMessageW(hwnd_, DM_SETDEFID, static_cast<WPARAM>(id), 0);
}

void TFormPeer::ApplyFocus() {
  if (!hwnd_ || !IsWindowVisible(hwnd_)) return;
  TControl* target = Form().ActiveControl();
  // Falls back to the first control of the tab sequence when ActiveControl is missing, cannot take
  // focus or has no peer. If the sequence is empty, nothing is focused.
  if (!target || !target->CanFocus() || !target->Peer()) {
    const auto sequence = Form().TabSequence();
    target = sequence.empty() ? nullptr : sequence.front();
  }
  if (!target || !target->Peer()) return;
  HWND handle = static_cast<TWin32Peer*>(target->Peer())->Handle();
  if (!handle) return;
  // Through the dialog manager, so that a focused push button looks default.
  SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(handle), TRUE);
  // WM_NEXTDLGCTL restyles buttons by focus, so the styles are set again from DefaultButton.
  if (target->Kind() == TControlKind::Button) UpdateDefaultButton();
}

HBRUSH TFormPeer::BackgroundBrush() {
  // clDefault returns the shared system brush, which the form does not own. Any other colour gets
  // a brush built on first use and cached in background_ until a Color change resets it.
  if (Form().Color() == clDefault) return GetSysColorBrush(COLOR_BTNFACE);
  if (!background_) background_.Reset(CreateSolidBrush(Form().Color()));
  return background_.Get();
}

void TFormPeer::PaintBackground(HDC dc, const RECT& area) {
  // The fill covers the area's size from the DC origin. Pictures get the area itself, so they can
  // offset their own positions by area.left and area.top.
  RECT fill{0, 0, area.right - area.left, area.bottom - area.top};
  FillRect(dc, &fill, BackgroundBrush());
  PaintPictures(Form(), dc, area);
}

void TFormPeer::RescaleAll(const TControl& control) {
  ForEachPeer(control, [&](TWin32Peer& peer) {
    // The form itself is skipped; its own bounds are reapplied by the caller afterwards.
    if (&peer != this) peer.ApplyDpi();
  });
}

void TFormPeer::Changed(TChange what) {
  if (!hwnd_) return;
  switch (what) {
    case TChange::Bounds:
      ApplyFormBounds();
      break;
    case TChange::Visible:
      if (Form().Visible()) {
        // The default button is marked before the window appears. Focus is applied after
        // ShowWindow, because ApplyFocus does nothing while the window is hidden.
        UpdateDefaultButton();
        ShowWindow(hwnd_, SW_SHOW);
        SetForegroundWindow(hwnd_);
        ApplyFocus();
        UpdateWindow(hwnd_);
      } else {
        if (Form().Modal()) EnableOthers();
        ShowWindow(hwnd_, SW_HIDE);
      }
      break;
    case TChange::Text:
      SetWindowTextW(hwnd_, Widen(Form().Caption()).c_str());
      break;
    case TChange::BorderStyle:
    case TChange::BorderIcons:
    case TChange::ShowInTaskBar:
      ApplyStyles();
      break;
    case TChange::ModalBegin:
      DisableOthers();
      break;
    case TChange::ModalEnd:
      EnableOthers();
      break;
    case TChange::TabOrder:
      SortChildren(Form(), nullptr);
      break;
    case TChange::Color:
      // Dropping the cached brush makes the next BackgroundBrush call build one in the new colour.
      // RDW_ALLCHILDREN repaints children too, such as transparent labels and pictures.
      background_.Reset();
      RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      break;
    case TChange::Enabled:
      EnableWindow(hwnd_, Form().Enabled());
      break;
    case TChange::Focus:
      ApplyFocus();
      break;
    default:
      break;
  }
}

LRESULT TFormPeer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = hwnd_;
  switch (message) {
    case WM_CLOSE:
      Guarded([&] { Form().NativeCloseBox(); });
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) PostMessageW(hwnd, kActivatedMessage, 0, 0);
      break;
    case kActivatedMessage:
      // The posted message may arrive after the form has been hidden.
      if (IsWindowVisible(hwnd)) Guarded([&] { Form().NativeActivated(); });
      return 0;
    case WM_SIZE:
      // A minimized window reports a zero client size, which is not passed on. The size is
      // converted from physical pixels back to design units: if kDesignDpi is 96, a width of 300
      // at 144 DPI becomes 200. The flag is set during NativeResized so that any bounds change it
      // triggers is not reported back.
      if (!ownUpdate_ && wParam != SIZE_MINIMIZED) {
        const int width = MulDiv(LOWORD(lParam), kDesignDpi, static_cast<int>(dpi_));
        const int height = MulDiv(HIWORD(lParam), kDesignDpi, static_cast<int>(dpi_));
        ownUpdate_ = true;
        Guarded([&] { Form().NativeResized(width, height); });
        ownUpdate_ = false;
      }
      break;
    case WM_MOVE:
      if (!ownUpdate_) {
        RECT r;
        GetWindowRect(hwnd, &r);
        // Converted with the screen DPI, matching how ApplyFormBounds positions the window.
        const int screen = static_cast<int>(ScreenDpi());
        Form().NativeMoved(MulDiv(r.left, kDesignDpi, screen), MulDiv(r.top, kDesignDpi, screen));
      }
      break;
    case 0x02E0: {  // WM_DPICHANGED
      // Applies the rectangle Windows suggests for the new DPI without reporting it back. Children
      // are rescaled first, then the form's bounds are reapplied so its client size in design
      // units is kept at the new DPI.
      dpi_ = HIWORD(wParam);
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      ownUpdate_ = true;
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      ownUpdate_ = false;
      RescaleAll(Form());
      ApplyFormBounds();
      return 0;
    }
    case WM_CTLCOLORDLG:
      return reinterpret_cast<LRESULT>(BackgroundBrush());
    case WM_COMMAND:
      if (lParam == 0) return 0;  // IDOK / IDCANCEL of the dialog manager without a button: nothing
      break;
    case WM_NCDESTROY: {
      // Default processing runs first; only then is the property removed and WindowDestroyed
      // called.
      const LRESULT result = DefDlgProcW(hwnd, message, wParam, lParam);
      RemovePropW(hwnd, L"KivPeer");
      WindowDestroyed();
      return result;
    }
    default:
      break;
  }
  LRESULT result = 0;
  // Any message not handled above goes to ContainerMessage before DefDlgProc.
  if (ContainerMessage(*this, message, wParam, lParam, result)) return result;
  return DefDlgProcW(hwnd, message, wParam, lParam);
}

std::unique_ptr<TNativePeer> CreateFormPeer(TControl& control) {
  return std::make_unique<TFormPeer>(static_cast<TForm&>(control));
}

}  // namespace kiv::win32
