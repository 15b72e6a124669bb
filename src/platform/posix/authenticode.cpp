/*
 * On POSIX every executable yields an empty, default-constructed TExecutableSignature.
 */
#include "platform/authenticode.h"

namespace kiv {

TExecutableSignature ReadExecutableSignature(const std::string&) { return {}; }

}  // namespace kiv
