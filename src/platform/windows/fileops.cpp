#include "platform/fileops.h"

#include <windows.h>

#include "platform/oserror.h"
#include "platform/windows/wide.h"

namespace kiv {

void MoveFileReplacing(const std::string& from, const std::string& to) {
  if (!MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    RaiseLastOSError("Cannot move \"" + from + "\" to \"" + to + "\"");
}

}  // namespace kiv
