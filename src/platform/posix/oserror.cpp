/*
 * Maps errno to the codes and strerror texts that the shared error helpers report.
 */
#include "platform/oserror.h"

#include <cerrno>
#include <cstring>

namespace kiv {

std::string SystemErrorMessage(unsigned long code) { return std::strerror(static_cast<int>(code)); }

unsigned long LastOSErrorCode() { return static_cast<unsigned long>(errno); }

}  // namespace kiv
