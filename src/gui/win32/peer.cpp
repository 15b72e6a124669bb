/*
 * Shared base of the Win32 control peers: it creates a control's child window, tags it with a
 * window property so FromHandle can map an HWND back to its peer, and pushes the control's bounds,
 * font, text, visibility and tab-stop state to that window. Logical positions and font heights are
 * scaled by the DPI of the owning form's peer, or by the system's DPI when there is no form.
 * Changed routes each kind of change to the matching Apply step, and those steps do nothing until
 * CreateChild has set hwnd_. It also holds the first exception raised during message dispatch so
 * the message loop can raise it again.
 */
#include "gui/win32/peer.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "gui/form.h"
#include "gui/win32/dpi.h"
#include "gui/win32/formpeer.h"
#include "platform/oserror.h"
#include "platform/windows/wide.h"

namespace kiv::win32 {
namespace {

// The window property under which each peer stores its this pointer; FromHandle reads it back.
const wchar_t kPeerProperty[] = L"KivPeer";
// Holds at most one pending exception at a time.
std::exception_ptr g_kept;

}  // namespace

// Only the first exception is kept; any that follow before RethrowKept runs are dropped.
void KeepException(std::exception_ptr error) {
  if (!g_kept) g_kept = std::move(error);
}

void RethrowKept() {
  if (!g_kept) return;
  // The slot is cleared before rethrowing, so the next call does not raise the same exception
  // again.
  std::exception_ptr error = std::exchange(g_kept, nullptr);
  std::rethrow_exception(error);
}

COLORREF EffectiveBackground(const TControl& control) {
  // Walks up the parents: a control left at clDefault takes the colour of its nearest ancestor
  // that has one set, and the system button-face colour when none does.
  for (const TControl* c = &control; c; c = c->Parent()) {
    if (c->Color() != clDefault) return c->Color();
  }
  return GetSysColor(COLOR_BTNFACE);
}

TWin32Peer::~TWin32Peer() {
  if (hwnd_) {
    // The property is removed first, so FromHandle no longer returns this peer while the window is
    // being destroyed.
    RemovePropW(hwnd_, kPeerProperty);
    DestroyWindow(hwnd_);
  }
}

TWin32Peer* TWin32Peer::FromHandle(HWND hwnd) {
  return hwnd ? static_cast<TWin32Peer*>(GetPropW(hwnd, kPeerProperty)) : nullptr;
}

TFormPeer* TWin32Peer::FormPeer() const {
  TForm* form = control_.ParentForm();
  return form ? static_cast<TFormPeer*>(form->Peer()) : nullptr;
}

UINT TWin32Peer::Dpi() const {
  const TFormPeer* form = FormPeer();
  return form ? form->FormDpi() : DpiOf(nullptr);
}

int TWin32Peer::S(int logical) const { return Scale(logical, Dpi()); }

TWin32Peer* TWin32Peer::ParentPeer() const {
  return control_.Parent() ? static_cast<TWin32Peer*>(control_.Parent()->Peer()) : nullptr;
}

RECT TWin32Peer::ScaledBounds() const {
  const int left = S(control_.Left());
  const int top = S(control_.Top());
  return RECT{left, top, left + S(control_.Width()), top + S(control_.Height())};
}

void TWin32Peer::CreateChild(const wchar_t* className, DWORD style, DWORD exStyle) {
  TWin32Peer* parent = ParentPeer();
  TFormPeer* form = FormPeer();
  // Controls outside a form get control id 0.
  id_ = form ? form->NextId() : 0;
  if (control_.Visible()) style |= WS_VISIBLE;
  if (!control_.Enabled()) style |= WS_DISABLED;
  if (control_.TabStop()) style |= WS_TABSTOP;
  const RECT r = ScaledBounds();
  hwnd_ = CreateWindowExW(exStyle, className, Widen(control_.Text()).c_str(), style | WS_CHILD | WS_CLIPSIBLINGS,
                          r.left, r.top, r.right - r.left, r.bottom - r.top, parent ? parent->Handle() : nullptr,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)), GetModuleHandleW(nullptr), nullptr);
  // A control without its window would be counted as shown while nothing is there.
  if (!hwnd_) RaiseLastOSError("Cannot create the window of control \"" + control_.Name() + "\"");
  // Set right after creation, so FromHandle already finds the peer during the Apply calls below.
  SetPropW(hwnd_, kPeerProperty, this);
  ApplyFont();
  ApplyBounds();
  if (parent) parent->Changed(TChange::TabOrder);  // its place in the keyboard order
}

void TWin32Peer::ApplyBounds() {
  if (!hwnd_) return;
  const RECT r = ScaledBounds();
  SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32Peer::ApplyFont() {
  if (!hwnd_) return;
  const kiv::TFont& f = control_.Font();
  LOGFONTW lf = UiFont(Dpi());
  if (!f.IsDefaultFace()) {
    lstrcpynW(lf.lfFaceName, Widen(f.Name).c_str(), LF_FACESIZE);
  }
  // A negative lfHeight asks GDI for character height rather than cell height, and the sign of the
  // given height is ignored.
  if (f.Height != 0) lf.lfHeight = -std::abs(S(f.Height));
  if (f.Bold) lf.lfWeight = FW_BOLD;
  font_.Reset(CreateFontIndirectW(&lf));
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
}

void TWin32Peer::ApplyText() {
  if (!hwnd_) return;
  SetWindowTextW(hwnd_, Widen(control_.Text()).c_str());
}

void TWin32Peer::ApplyDpi() {
  ApplyFont();
  ApplyBounds();
}

COLORREF TWin32Peer::TextColor() const {
  const TColor color = control_.Font().Color;
  return color == clDefault ? GetSysColor(COLOR_WINDOWTEXT) : color;
}

HBRUSH TWin32Peer::ParentSurfaceBrush(HDC dc) {
  TWin32Peer* parent = ParentPeer();
  if (!parent) return GetSysColorBrush(COLOR_BTNFACE);
  // Only when a picture of the parent lies under this control does the
  // brush need the parent's painted surface; otherwise its plain colour.
  bool overPicture = false;
  // Two rectangles are apart when one lies wholly to the right of, left of, below or above the
  // other, so edges that only touch count as apart.
  for (const TControl* sibling : control_.Parent()->Controls()) {
    if (sibling->Kind() != TControlKind::Image || !sibling->IsShowing()) continue;
    const bool apart = sibling->Left() >= control_.Left() + control_.Width() ||
                       control_.Left() >= sibling->Left() + sibling->Width() ||
                       sibling->Top() >= control_.Top() + control_.Height() ||
                       control_.Top() >= sibling->Top() + sibling->Height();
    if (!apart) overPicture = true;
  }
  if (!overPicture) return parent->BackgroundBrush();
  RECT area;
  GetWindowRect(hwnd_, &area);
  // Converts screen coordinates into the parent's client coordinates, which PaintBackground
  // expects.
  MapWindowPoints(nullptr, parent->Handle(), reinterpret_cast<POINT*>(&area), 2);
  // At least one pixel each way, so a zero-sized window still gets a valid bitmap.
  const int width = std::max<int>(area.right - area.left, 1);
  const int height = std::max<int>(area.bottom - area.top, 1);
  TMemoryDC memory(CreateCompatibleDC(dc));
  TBitmap bitmap(CreateCompatibleBitmap(dc, width, height));
  {
    TSelectObject select(memory.Get(), bitmap.Get());
    parent->PaintBackground(memory.Get(), area);
  }
  // Kept in surfaceBrush_ so the brush outlives the WM_CTLCOLOR answer; the next call replaces it.
  surfaceBrush_.Reset(CreatePatternBrush(bitmap.Get()));
  // Origin 0,0 lines the pattern up with this control's top-left corner, where the painted area
  // starts.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  SetBkMode(dc, TRANSPARENT);
  return surfaceBrush_.Get();
}

void TWin32Peer::Changed(TChange what) {
  if (!hwnd_) return;
  switch (what) {
    case TChange::Bounds:
      ApplyBounds();
      break;
    case TChange::Visible:
      ShowWindow(hwnd_, control_.Visible() ? SW_SHOWNA : SW_HIDE);
      // Showing or hiding a button can change which button acts as the form's default.
      if (TFormPeer* form = FormPeer()) form->UpdateDefaultButton();
      break;
    case TChange::Enabled:
      EnableWindow(hwnd_, control_.Enabled());
      if (TFormPeer* form = FormPeer()) form->UpdateDefaultButton();
      break;
    case TChange::Text:
      ApplyText();
      break;
    case TChange::Font:
      ApplyFont();
      InvalidateRect(hwnd_, nullptr, TRUE);
      break;
    case TChange::Color:
      InvalidateRect(hwnd_, nullptr, TRUE);
      break;
    case TChange::TabOrder: {
      LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
      style = control_.TabStop() ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
      SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
      // Keyboard order is the windows' z-order: re-sort the siblings.
      if (TWin32Peer* parent = ParentPeer()) parent->Changed(TChange::TabOrder);
      break;
    }
    case TChange::Focus:
      if (TFormPeer* form = FormPeer()) form->ApplyFocus();
      break;
    // Other kinds of change have nothing to update in the base peer.
    default:
      break;
  }
}

}  // namespace kiv::win32
