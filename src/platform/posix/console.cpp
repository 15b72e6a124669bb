#include "platform/console.h"

namespace kiv {

void AttachParentConsole() {}

}  // namespace kiv
