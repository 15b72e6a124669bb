#pragma once
// The one place where operating-system error numbers become exceptions.

#include <string>

#include "platform/exception.h"

namespace kiv {

// An operating-system call failed. Code() is the system's error number
// (GetLastError() on Windows, errno elsewhere).
class EOSError : public Exception {
 public:
  EOSError(TMessage message, unsigned long code) : Exception(std::move(message)), code_(code) {}
  std::string ClassName() const override { return "EOSError"; }
  unsigned long Code() const noexcept { return code_; }

 private:
  unsigned long code_;
};

// The system's own description of an error number, without a trailing line break.
std::string SystemErrorMessage(unsigned long code);

// The calling thread's last error number (GetLastError() or errno).
unsigned long LastOSErrorCode();

// Raises EOSError with "<context>: <system text> (<code>)".
[[noreturn]] void RaiseOSError(const TMessage& context, unsigned long code);
[[noreturn]] void RaiseLastOSError(const TMessage& context);

}  // namespace kiv
