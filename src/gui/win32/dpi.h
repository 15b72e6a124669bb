#pragma once
// Screen density and the system's user-interface font. Layouts are written at
// 96 DPI; the program is per-monitor DPI aware, so every window scales its
// positions, sizes and fonts by the DPI of the monitor it is on.

#include <windows.h>

namespace kiv::win32 {

constexpr UINT kDesignDpi = 96;

// DPI of the monitor that holds the window (the system DPI when the system
// cannot tell per window, or when hwnd is null).
UINT DpiOf(HWND hwnd);

// value × dpi / 96, rounded.
int Scale(int value, UINT dpi);

// The system's message font (the "Sans" face of the layouts) for the DPI.
LOGFONTW UiFont(UINT dpi);

// AdjustWindowRectEx at the given DPI: the outer size for a client size.
SIZE WindowSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, UINT dpi);

// Scales the system metric (SM_CXICON, ...) for the DPI.
int SystemMetric(int index, UINT dpi);

}  // namespace kiv::win32
