#include "support/immutablefile.h"

namespace kiv::testsupport {

// Windows has no such attribute; the held-file tests there hold the file
// open without sharing instead.
bool CanMakeImmutable(const std::string&) { return false; }
bool SetImmutable(const std::string&, bool) { return false; }

}  // namespace kiv::testsupport
