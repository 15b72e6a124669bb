#include "platform/oserror.h"

namespace kiv {

void RaiseOSError(const std::string& context, unsigned long code) {
  throw EOSError(context + ": " + SystemErrorMessage(code) + " (" + std::to_string(code) + ")", code);
}

void RaiseLastOSError(const std::string& context) { RaiseOSError(context, LastOSErrorCode()); }

}  // namespace kiv
