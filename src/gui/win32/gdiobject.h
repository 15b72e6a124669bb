#pragma once
// Owners of GDI and USER handles: one RAII type per kind of handle, most of
// them the platform's TOwnedHandle with the function that frees the kind.

#include <windows.h>

#include <utility>

#include "platform/windows/handles.h"

namespace kiv::win32 {

template <typename Handle>
void DeleteGdiObject(Handle handle) {
  DeleteObject(handle);
}
inline void DestroyOwnedIcon(HICON icon) { DestroyIcon(icon); }
inline void DeleteMemoryDC(HDC dc) { DeleteDC(dc); }

// A GDI object (font, bitmap, brush) deleted with DeleteObject.
template <typename Handle>
using TGdiObject = TOwnedHandle<Handle, &DeleteGdiObject<Handle>>;

using TFont = TGdiObject<HFONT>;
using TBitmap = TGdiObject<HBITMAP>;
using TBrush = TGdiObject<HBRUSH>;

// An icon made for this program (not a shared system icon), freed with DestroyIcon.
using TOwnedIcon = TOwnedHandle<HICON, &DestroyOwnedIcon>;

// A memory device context (CreateCompatibleDC), deleted with DeleteDC.
using TMemoryDC = TOwnedHandle<HDC, &DeleteMemoryDC>;

// A device context of a window, released on scope exit.
class TWindowDC {
 public:
  explicit TWindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  ~TWindowDC() {
    if (dc_) ReleaseDC(hwnd_, dc_);
  }
  HDC Get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// Selects an object into a DC for a scope.
class TSelectObject {
 public:
  TSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  TSelectObject(const TSelectObject&) = delete;
  TSelectObject& operator=(const TSelectObject&) = delete;
  ~TSelectObject() { SelectObject(dc_, old_); }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace kiv::win32
