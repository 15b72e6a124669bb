#pragma once
// A DLL of the system folder loaded at run time. Only code under
// platform/windows and gui/win32 includes this.

#include <windows.h>

namespace kiv {

// Loads <system folder>\<name>, never a file of that name elsewhere (the
// executable's folder, the current directory, PATH). Null module when the DLL
// cannot be loaded. Held in a TModule (platform/windows/handles.h), which frees it.
HMODULE LoadSystemLibrary(const wchar_t* name);

}  // namespace kiv
