#include "platform/fileops.h"

#include <cstdio>

#include "platform/oserror.h"

namespace kiv {

void MoveFileReplacing(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) RaiseLastOSError("Cannot move \"" + from + "\" to \"" + to + "\"");
}

}  // namespace kiv
