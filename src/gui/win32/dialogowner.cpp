/*
 * Picks the owner window for a modal box and the position for the box. DialogOwner tries the
 * active window first and otherwise enumerates this thread's windows. CentredPosition then takes
 * that owner and the box's size.
 */
#include "gui/win32/dialogowner.h"

#include <algorithm>

namespace kiv::win32 {
namespace {

BOOL CALLBACK FindVisibleWindow(HWND hwnd, LPARAM param) {
  // Only an unowned window qualifies, and returning FALSE stops the enumeration at the first
  // match.
  if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd) && !GetWindow(hwnd, GW_OWNER)) {
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND DialogOwner() {
  HWND active = GetActiveWindow();
  if (active) return GetAncestor(active, GA_ROOT);
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindVisibleWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

POINT CentredPosition(HWND owner, SIZE size) {
  RECT area{};
  HMONITOR monitor = nullptr;
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) {
    GetWindowRect(owner, &area);
    monitor = MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST);
  } else {
    monitor = MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY);
  }
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(monitor, &info);
  if (!owner || IsRectEmpty(&area)) area = info.rcWork;
  POINT point{area.left + (area.right - area.left - size.cx) / 2, area.top + (area.bottom - area.top - size.cy) / 2};
  const RECT& work = info.rcWork;
  // The clamp keeps the box inside the work area. When the box is wider than the area, max wins
  // and the box starts at the left edge.
  point.x = std::max(work.left, std::min(point.x, work.right - size.cx));
  point.y = std::max(work.top, std::min(point.y, work.bottom - size.cy));
  return point;
}

}  // namespace kiv::win32
