#pragma once
// RAII owners of the Win32 handles used by the platform layer. Only code under
// platform/windows includes this.

#include <windows.h>

#include <utility>

namespace kiv {

// A kernel object handle (process, thread, pipe, file, snapshot). Both null
// and INVALID_HANDLE_VALUE mean "none".
class TWinHandle {
 public:
  TWinHandle() = default;
  explicit TWinHandle(HANDLE handle) : handle_(handle) {}
  ~TWinHandle() { Reset(); }
  TWinHandle(TWinHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  TWinHandle& operator=(TWinHandle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  TWinHandle(const TWinHandle&) = delete;
  TWinHandle& operator=(const TWinHandle&) = delete;

  HANDLE Get() const noexcept { return handle_; }
  bool Valid() const noexcept { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  // For an out-parameter: what was held is closed first.
  HANDLE* Out() noexcept {
    Reset();
    return &handle_;
  }
  // The handle, no longer owned.
  HANDLE Release() noexcept { return std::exchange(handle_, nullptr); }
  void Reset(HANDLE handle = nullptr) noexcept {
    if (Valid()) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

// An open registry key.
class TRegKey {
 public:
  TRegKey() = default;
  ~TRegKey() { Reset(); }
  TRegKey(const TRegKey&) = delete;
  TRegKey& operator=(const TRegKey&) = delete;

  HKEY Get() const noexcept { return key_; }
  // For an out-parameter: what was held is closed first.
  HKEY* Out() noexcept {
    Reset();
    return &key_;
  }
  void Reset() noexcept {
    if (key_) RegCloseKey(std::exchange(key_, nullptr));
  }

 private:
  HKEY key_ = nullptr;
};

// Memory the system allocated for the caller with LocalAlloc (an access list,
// an argument vector), freed with LocalFree.
template <class T>
class TLocalPtr {
 public:
  TLocalPtr() = default;
  explicit TLocalPtr(T* ptr) : ptr_(ptr) {}
  ~TLocalPtr() { Reset(); }
  TLocalPtr(TLocalPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  TLocalPtr(const TLocalPtr&) = delete;
  TLocalPtr& operator=(const TLocalPtr&) = delete;
  TLocalPtr& operator=(TLocalPtr&&) = delete;

  T* Get() const noexcept { return ptr_; }
  // For an out-parameter: what was held is freed first.
  T** Out() noexcept {
    Reset();
    return &ptr_;
  }
  void Reset() noexcept {
    if (ptr_) LocalFree(std::exchange(ptr_, nullptr));
  }

 private:
  T* ptr_ = nullptr;
};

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
