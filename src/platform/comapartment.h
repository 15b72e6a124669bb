#pragma once
// COM for the GUI thread. The program creates one TComApartment at start, on
// the thread that later creates shortcuts, and destroys it at the end.

#include <string>

#include "platform/exception.h"

namespace kiv {

// A COM call failed. Code() is the HRESULT.
class EOleSysError : public Exception {
 public:
  EOleSysError(TMessage message, long code) : Exception(std::move(message)), code_(code) {}
  std::string ClassName() const override { return "EOleSysError"; }
  long Code() const noexcept { return code_; }

 private:
  long code_;
};

// Initialises COM as a single-threaded apartment on the calling thread for the
// object's lifetime (CoInitializeEx / CoUninitialize). Does nothing outside Windows.
// When the thread already has COM in another mode, the object leaves it alone.
class TComApartment {
 public:
  TComApartment();
  ~TComApartment();
  TComApartment(const TComApartment&) = delete;
  TComApartment& operator=(const TComApartment&) = delete;

 private:
  bool initialized_ = false;
};

}  // namespace kiv
