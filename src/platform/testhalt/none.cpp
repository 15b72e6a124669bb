#include "platform/testhalt.h"

namespace kiv {

// The shipped build (KIV_TEST_HALTS off): no start of the product can be
// made to stop halfway by its environment.
void HaltHereForTesting(const char*) {}

}  // namespace kiv
