#pragma once
// A DLL of the system folder loaded at run time, freed with its owner. Only
// code under platform/windows and gui/win32 includes this.

#include <windows.h>

namespace kiv {

// Loads <system folder>\<name>, never a file of that name elsewhere (the
// executable's folder, the current directory, PATH). Null module when the DLL
// cannot be loaded.
HMODULE LoadSystemLibrary(const wchar_t* name);

class TSystemLibrary {
 public:
  explicit TSystemLibrary(const wchar_t* name) : module_(LoadSystemLibrary(name)) {}
  ~TSystemLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  TSystemLibrary(const TSystemLibrary&) = delete;
  TSystemLibrary& operator=(const TSystemLibrary&) = delete;
  HMODULE get() const noexcept { return module_; }

 private:
  HMODULE module_;
};

}  // namespace kiv
