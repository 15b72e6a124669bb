#include "platform/testhalt.h"

namespace kiv {

// The shipped build (KIV_TEST_HALTS off): no start of the product can be
// made to stop halfway by its environment.
void HaltHereForTesting(const char*) {}

// Nor its background check be timed otherwise than the publisher set it.
bool BackgroundTimingForTesting(unsigned&, unsigned&) { return false; }

}  // namespace kiv
