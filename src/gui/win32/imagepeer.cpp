// Picture box: no window of its own. The picture is kept as a 32-bit DIB
// with premultiplied alpha and blended (AlphaBlend) onto the parent's
// surface when the parent paints, so transparent pixels show the parent.

#include <algorithm>

#include "gui/extctrls.h"
#include "gui/win32/peer.h"

namespace kiv::win32 {
namespace {

// A picture peer with no window of its own. The parent's painting reaches Draw through
// PaintPictures, and every visual change invalidates the parent instead.
class TImagePeer : public TWin32Peer {
 public:
  explicit TImagePeer(TControl& control) : TWin32Peer(control) { Load(); }

  // Invalidating on destruction makes the parent repaint without the picture.
  ~TImagePeer() override { InvalidateArea(); }

  void Changed(TChange what) override {
    switch (what) {
      case TChange::Picture:
        Load();
        InvalidateArea();
        break;
      case TChange::Bounds:
      case TChange::Visible:
        InvalidateParent();
        break;
      default:
        break;
    }
  }

  void ApplyDpi() override { InvalidateParent(); }

  void Draw(HDC dc, const RECT& area) const {
    if (!bitmap_ || !control_.IsShowing()) return;
    const TImage& image = static_cast<const TImage&>(control_);
    const TPicture* picture = image.Picture();
    if (!picture) return;
    // At the control's place, cut at its bounds; the picture keeps its size
    // in logical pixels (so it grows with the DPI like everything else).
    const int left = S(control_.Left()) - area.left;
    const int top = S(control_.Top()) - area.top;
    // The destination size is scaled by S, and the source size is in picture pixels; both are cut
    // to the control's size. Example: a 100x50 picture in an 80x80 control, with S doubling, gives
    // a 160x100 destination from an 80x50 source.
    const int width = std::min(S(picture->Width()), S(control_.Width()));
    const int height = std::min(S(picture->Height()), S(control_.Height()));
    if (width <= 0 || height <= 0) return;
    const int sourceWidth = std::min(picture->Width(), control_.Width());
    const int sourceHeight = std::min(picture->Height(), control_.Height());
    TMemoryDC memory(CreateCompatibleDC(dc));
    {
      TSelectObject select(memory.Get(), bitmap_.Get());
      // AC_SRC_ALPHA expects premultiplied colours, which Load produces.
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      const int savedMode = SetStretchBltMode(dc, HALFTONE);
      AlphaBlend(dc, left, top, width, height, memory.Get(), 0, 0, sourceWidth, sourceHeight, blend);
      SetStretchBltMode(dc, savedMode);
    }
  }

 private:
  void Load() {
    bitmap_.Reset();
    const TPicture* picture = static_cast<const TImage&>(control_).Picture();
    if (!picture || picture->Width() <= 0 || picture->Height() <= 0) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture->Width();
    info.bmiHeader.biHeight = -picture->Height();  // top-down rows, like the picture
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // If creation fails, no bitmap is kept and Draw draws nothing.
    if (!bitmap_ || !bits) {
      bitmap_.Reset();
      return;
    }
    const auto& rgba = picture->Pixels();
    auto* out = static_cast<std::uint8_t*>(bits);
    const std::size_t count = rgba.size() / 4;
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned a = rgba[i * 4 + 3];
      // Reorders RGBA into BGRA and premultiplies with rounding: red 200 at alpha 128 gives
      // (25600+127)/255 = 100.
      out[i * 4 + 0] = static_cast<std::uint8_t>((rgba[i * 4 + 2] * a + 127) / 255);  // B
      out[i * 4 + 1] = static_cast<std::uint8_t>((rgba[i * 4 + 1] * a + 127) / 255);  // G
      out[i * 4 + 2] = static_cast<std::uint8_t>((rgba[i * 4 + 0] * a + 127) / 255);  // R
      out[i * 4 + 3] = static_cast<std::uint8_t>(a);
    }
    // Finishes pending GDI work before the DIB, whose bits were written directly, is used for
    // drawing.
    GdiFlush();
  }

  void InvalidateParent() const {
    TWin32Peer* parent = ParentPeer();
    if (parent && parent->Handle()) RedrawWindow(parent->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  }
  void InvalidateArea() const { InvalidateParent(); }

  TBitmap bitmap_;
};

}  // namespace

// Only direct children of Image kind are drawn, in Controls order, so a later picture covers an
// earlier one.
void PaintPictures(const TControl& parent, HDC dc, const RECT& area) {
  const auto* container = dynamic_cast<const TWinControl*>(&parent);
  if (!container) return;
  for (const TControl* child : container->Controls()) {
    if (child->Kind() != TControlKind::Image) continue;
    if (auto* peer = static_cast<TImagePeer*>(static_cast<TWin32Peer*>(child->Peer()))) peer->Draw(dc, area);
  }
}

std::unique_ptr<TNativePeer> CreateImagePeer(TControl& control) { return std::make_unique<TImagePeer>(control); }

}  // namespace kiv::win32
