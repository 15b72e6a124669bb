#include "platform/exception.h"

#include "platform/stacktrace.h"

namespace kiv {

Exception::Exception(std::string message) : message_(std::move(message)), stack_(CaptureStackTrace(1)) {}

}  // namespace kiv
