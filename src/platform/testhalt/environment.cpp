#include "platform/testhalt.h"

#include <cstdlib>
#include <cstring>

namespace kiv {

void HaltHereForTesting(const char* point) {
  const char* wanted = std::getenv("KIV_TEST_HALT");
  if (wanted != nullptr && std::strcmp(wanted, point) == 0) std::_Exit(kTestHaltStatus);
}

}  // namespace kiv
