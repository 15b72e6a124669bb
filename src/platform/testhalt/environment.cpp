/*
 * Halt points and a background-timing override for test builds, both read from environment
 * variables at each call.
 */
#include "platform/testhalt.h"

#include <cstdlib>
#include <cstring>

namespace kiv {

void HaltHereForTesting(const char* point) {
  const char* wanted = std::getenv("KIV_TEST_HALT");
  if (wanted != nullptr && std::strcmp(wanted, point) == 0) std::_Exit(kTestHaltStatus);
}

// The value must be exactly "<first>,<interval>": "5000,60000" gives 5000 and 60000. "5000",
// "5000,", "5000,0" and text after the interval all give false, while a first delay of 0 is
// accepted.
bool BackgroundTimingForTesting(unsigned& firstDelayMs, unsigned& intervalMs) {
  const char* timing = std::getenv("KIV_TEST_BACKGROUND_TIMING");
  if (timing == nullptr) return false;
  char* end = nullptr;
  const unsigned long first = std::strtoul(timing, &end, 10);
  if (end == timing || *end != ',') return false;
  const char* rest = end + 1;
  const unsigned long interval = std::strtoul(rest, &end, 10);
  if (end == rest || *end != '\0' || interval == 0) return false;
  firstDelayMs = static_cast<unsigned>(first);
  intervalMs = static_cast<unsigned>(interval);
  return true;
}

}  // namespace kiv
