#pragma once
// The one base of every error this program raises. User-facing texts are built
// from ClassName(), a space and Message(), so every subclass names itself.
// An error keeps what its message says (platform/messagetext.h): Message() is
// in the user's language, LogMessage() in the logs' one.
// The return addresses are captured where the exception is constructed, which
// is where it is raised; the exception report prints them.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/messagetext.h"

namespace kiv {

class Exception : public std::exception {
 public:
  explicit Exception(TMessage message);
  ~Exception() override = default;

  virtual std::string ClassName() const { return "Exception"; }
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }
  const TMessage& Said() const noexcept { return said_; }
  std::string LogMessage() const { return said_.LogText(); }

  // Innermost first; element 0 is the address at which the exception was raised.
  const std::vector<std::uintptr_t>& StackTrace() const noexcept { return stack_; }

 private:
  TMessage said_;
  std::string message_;
  std::vector<std::uintptr_t> stack_;
};

// The class name of any caught error: ClassName() for ours, "Exception" for
// one a library raised.
std::string ErrorClassName(const std::exception& error);
// The class name, a space and the message (what() for a library's error):
// the one form in which texts for the user and the log name an error.
std::string ErrorText(const std::exception& error);
// The same in the logs' language.
std::string ErrorLogText(const std::exception& error);
// ErrorText as what it says, to be carried into another message (a library's
// error reads the same in every language).
TMessage ErrorSaid(const std::exception& error);

}  // namespace kiv

// Declares an exception class deriving from Base whose ClassName() is its own name.
#define KIV_DECLARE_EXCEPTION(Name, Base)                    \
  class Name : public Base {                                 \
   public:                                                   \
    using Base::Base;                                        \
    std::string ClassName() const override { return #Name; } \
  }
