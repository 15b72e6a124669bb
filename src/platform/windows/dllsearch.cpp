#include "platform/dllsearch.h"

#include <windows.h>

namespace kiv {

namespace {

// Windows 8 and later, and Windows 7 with update KB2533623; looked up rather
// than imported so that the program still starts on a Windows 7 without it.
using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);

TSetDefaultDllDirectories FindSetDefaultDllDirectories() noexcept {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return nullptr;
  return reinterpret_cast<TSetDefaultDllDirectories>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "SetDefaultDllDirectories")));
}

}  // namespace

void RestrictDllSearchToSystem() noexcept {
  if (auto setDefault = FindSetDefaultDllDirectories();
      setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
    return;
  // Without it the executable's folder cannot be left out; the current
  // directory at least can.
  SetDllDirectoryW(L"");
}

}  // namespace kiv
