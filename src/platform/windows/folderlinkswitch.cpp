#include "platform/folderlinkswitch.h"

#include <windows.h>

#include "platform/messagetext.h"
#include "platform/oserror.h"

namespace kiv {

// Windows renames nothing over a link to a folder (MoveFileEx refuses a folder
// as the target), and removing the old link first would leave a moment with
// no release at all: the switch is refused rather than done in two steps.
void SwitchFolderLink(const std::string& link, const std::string&) {
  RaiseOSError(MessageText("scannotswitchlink", {link}), ERROR_NOT_SUPPORTED);
}

bool CanSwitchFolderLinks() { return false; }

std::string FolderLinkTarget(const std::string&) { return std::string(); }

}  // namespace kiv
