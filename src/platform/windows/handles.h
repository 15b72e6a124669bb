#pragma once
// RAII owners of the Win32 handles: one template, TOwnedHandle, with the
// function that closes each kind. Only code under platform/windows and
// gui/win32 includes this.

#include <windows.h>

#include <type_traits>
#include <utility>

namespace kiv {

// The owner of one handle of the system: Close runs once on what it holds,
// when it is replaced and when the owner ends. A null handle means none, and
// for kernel handles (HANDLE) INVALID_HANDLE_VALUE as well, which is what
// CreateFile, FindFirstFile and CreateToolhelp32Snapshot give on failure.
template <class H, void (*Close)(H)>
class TOwnedHandle {
 public:
  TOwnedHandle() = default;
  explicit TOwnedHandle(H handle) noexcept : handle_(handle) {}
  ~TOwnedHandle() { Reset(); }
  TOwnedHandle(TOwnedHandle&& other) noexcept : handle_(other.Release()) {}
  TOwnedHandle& operator=(TOwnedHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  TOwnedHandle(const TOwnedHandle&) = delete;
  TOwnedHandle& operator=(const TOwnedHandle&) = delete;

  H Get() const noexcept { return handle_; }
  bool Valid() const noexcept {
    if constexpr (std::is_same_v<H, HANDLE>) return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
    return handle_ != H{};
  }
  explicit operator bool() const noexcept { return Valid(); }
  // For an out-parameter: what was held is closed first.
  H* Out() noexcept {
    Reset();
    return &handle_;
  }
  // The handle, no longer owned.
  H Release() noexcept { return std::exchange(handle_, H{}); }
  void Reset(H handle = H{}) noexcept {
    if (Valid()) Close(handle_);
    handle_ = handle;
  }

 private:
  H handle_{};
};

// The closing functions, as plain functions of this program (the system's own
// are imported from DLLs, whose addresses are no constants to name in a type).
inline void CloseKernelHandle(HANDLE handle) { CloseHandle(handle); }
inline void CloseFindHandle(HANDLE handle) { FindClose(handle); }
inline void CloseRegistryKey(HKEY key) { RegCloseKey(key); }
inline void FreeLibraryModule(HMODULE module) { FreeLibrary(module); }
template <class T>
void FreeLocal(T* memory) {
  LocalFree(memory);
}

// A kernel object handle (process, thread, pipe, file, snapshot, token).
using TWinHandle = TOwnedHandle<HANDLE, &CloseKernelHandle>;
// A search of FindFirstFile.
using TFindHandle = TOwnedHandle<HANDLE, &CloseFindHandle>;
// An open registry key.
using TRegKey = TOwnedHandle<HKEY, &CloseRegistryKey>;
// A DLL loaded at run time (LoadSystemLibrary, platform/windows/systemlibrary.h).
using TModule = TOwnedHandle<HMODULE, &FreeLibraryModule>;
// Memory the system allocated for the caller with LocalAlloc (an access list,
// an argument vector), freed with LocalFree.
template <class T>
using TLocalPtr = TOwnedHandle<T*, &FreeLocal<T>>;

// A COM interface pointer, released once.
template <class T>
class TComPtr {
 public:
  TComPtr() = default;
  ~TComPtr() { Reset(); }
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;

  T* Get() const noexcept { return ptr_; }
  T* operator->() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }
  // For an out-parameter (CoCreateInstance, QueryInterface, a getter): what
  // was held is released first.
  T** Out() noexcept {
    Reset();
    return &ptr_;
  }
  void** OutVoid() noexcept { return reinterpret_cast<void**>(Out()); }
  void Reset() noexcept {
    if (ptr_) std::exchange(ptr_, nullptr)->Release();
  }

 private:
  T* ptr_ = nullptr;
};

}  // namespace kiv
