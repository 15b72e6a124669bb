#include "platform/processlist.h"

#include "platform/asciicase.h"

namespace kiv {

bool SameProcessName(const std::string& a, const std::string& b) { return EqualsIgnoringCase(a, b); }

}  // namespace kiv
