/*
 * Turns a system error number into an EOSError whose message adds the system's own text and the
 * number to the caller's context.
 */
#include "platform/oserror.h"

namespace kiv {

void RaiseOSError(const TMessage& context, unsigned long code) {
  throw EOSError(context + ": " + SystemErrorMessage(code) + " (" + std::to_string(code) + ")", code);
}

void RaiseLastOSError(const TMessage& context) { RaiseOSError(context, LastOSErrorCode()); }

}  // namespace kiv
