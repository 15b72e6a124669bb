// The icon file as Windows loads and draws it.

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/iconfile.h"
#include "platform/windows/wide.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

// Draws the icon on a white 32-bit surface and returns the colour at (x, y).
COLORREF DrawnPixel(HICON icon, int size, int x, int y) {
  // The memory surface matches the screen format; the white fill makes a transparent icon pixel
  // read back as white.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, size, size};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  const COLORREF colour = GetPixel(dc, x, y);
  // The old bitmap is put back first, because a bitmap still selected into a device context cannot
  // be deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return colour;
}

TEST(IconFileWindowsTest, LoadImageReadsTheIconWithItsTransparency) {
  constexpr int kSide = 32;
  // Left half opaque red, right half fully transparent.
  std::vector<std::uint8_t> rgba;
  // Rows top to bottom; columns 0 to 15 get alpha 255, columns 16 to 31 alpha 0.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      rgba.insert(rgba.end(), {255, 0, 0, static_cast<std::uint8_t>(x < kSide / 2 ? 255 : 0)});
  const std::string path = WriteIconFile(rgba.data(), kSide, kSide, testsupport::MakeTempFolder("ico"), "KIV Ícone");

  HICON icon =
      static_cast<HICON>(LoadImageW(nullptr, Widen(path).c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
  ASSERT_NE(icon, nullptr) << "LoadImageW failed: " << GetLastError();
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP colour = {};
  GetObjectW(info.hbmColor, sizeof colour, &colour);
  EXPECT_TRUE(info.fIcon);
  EXPECT_EQ(colour.bmWidth, kSide);
  EXPECT_EQ(colour.bmHeight, kSide);
  // GetIconInfo hands back bitmaps the caller must delete.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);

  // (4,4) lies in the opaque half and draws red; (28,4) lies in the transparent half and shows the
  // white fill.
  EXPECT_EQ(DrawnPixel(icon, kSide, 4, 4), RGB(255, 0, 0));
  EXPECT_EQ(DrawnPixel(icon, kSide, kSide - 4, 4), RGB(255, 255, 255));
  DestroyIcon(icon);
}

}  // namespace
}  // namespace kiv
