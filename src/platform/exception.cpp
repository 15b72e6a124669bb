#include "platform/exception.h"

#include "platform/stacktrace.h"

namespace kiv {

Exception::Exception(std::string message) : message_(std::move(message)), stack_(CaptureStackTrace(1)) {}

std::string ErrorClassName(const std::exception& error) {
  const auto* own = dynamic_cast<const Exception*>(&error);
  return own ? own->ClassName() : "Exception";
}

std::string ErrorText(const std::exception& error) {
  // Message(), not what(): a message may hold a NUL byte that what() would cut at.
  const auto* own = dynamic_cast<const Exception*>(&error);
  return own ? own->ClassName() + " " + own->Message() : std::string("Exception ") + error.what();
}

}  // namespace kiv
