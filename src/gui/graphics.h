#pragma once
// Colours, fonts and the small value types shared by every control.
// All lengths are in pixels at 96 DPI ("logical pixels"); the win32 backend
// scales them for the monitor's DPI, the headless backend uses them as they are.

#include <cstdint>
#include <string>

namespace kiv {

// 0x00BBGGRR like a Win32 COLORREF. clDefault lets the backend use the
// system colour of the control kind (window background, button face...).
using TColor = std::uint32_t;
inline constexpr TColor clDefault = 0xFF000000u;
inline constexpr TColor clWhite = 0x00FFFFFFu;
inline constexpr TColor clBlack = 0x00000000u;

struct TFont {
  // Face name; the empty name (and "Sans") means the system's UI font.
  std::string Name;
  // Like a Win32 LOGFONT height at 96 DPI: negative = character height in
  // pixels (-13: characters 13 pixels high), 0 = the UI font's size.
  int Height = 0;
  bool Bold = false;
  TColor Color = clDefault;

  bool IsDefaultFace() const { return Name.empty() || Name == "Sans"; }
  friend bool operator==(const TFont&, const TFont&) = default;
};

struct TSize {
  int Width = 0;
  int Height = 0;
};

// Anchors: the sides of the parent's client area a control keeps its distance to.
enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;
inline constexpr TAnchors akTopLeft = akLeft | akTop;
inline constexpr TAnchors akAll = akLeft | akTop | akRight | akBottom;

enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;

enum class TShowInTaskBar { stDefault, stNever };

enum class TScrollStyle { ssNone, ssAutoVertical, ssAutoBoth };

// What OnClose decides: caNone refuses the close, caHide lets it proceed.
enum class TCloseAction { caNone, caHide };

}  // namespace kiv
