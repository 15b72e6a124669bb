/*
 * Constructs exceptions with their message and stack, and formats any std::exception, ours or a
 * library's, as class name plus message.
 */
#include "platform/exception.h"

#include "platform/stacktrace.h"

namespace kiv {

// said_ is declared before message_, so it is already set when message_ takes its text.
Exception::Exception(TMessage message)
    : said_(std::move(message)), message_(said_.Text()), stack_(CaptureStackTrace(1)) {}

std::string ErrorClassName(const std::exception& error) {
  const auto* own = dynamic_cast<const Exception*>(&error);
  return own ? own->ClassName() : "Exception";
}

std::string ErrorText(const std::exception& error) {
  // Message(), not what(): a message may hold a NUL byte that what() would cut at.
  const auto* own = dynamic_cast<const Exception*>(&error);
  return own ? own->ClassName() + " " + own->Message() : std::string("Exception ") + error.what();
}

std::string ErrorLogText(const std::exception& error) { return ErrorSaid(error).LogText(); }

TMessage ErrorSaid(const std::exception& error) {
  const auto* own = dynamic_cast<const Exception*>(&error);
  // A library's error gets the fixed class name Exception and its what() text.
  return own ? own->ClassName() + " " + own->Said() : TMessage(std::string("Exception ") + error.what());
}

}  // namespace kiv
