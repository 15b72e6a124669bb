#pragma once
// Which window a modal box belongs to: the active window of this thread, or
// else the first visible, enabled top-level window of this thread. Null when
// the program shows no window (the box then gets its own task-bar button).

#include <windows.h>

namespace kiv::win32 {

HWND DialogOwner();

// Top-left corner that centres a window of the given size over the owner, or
// over the work area of the primary monitor when there is no visible owner,
// kept inside the owner's monitor.
POINT CentredPosition(HWND owner, SIZE size);

}  // namespace kiv::win32
