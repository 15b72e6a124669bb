#pragma once
// Switching a served folder from one release to the next in one step: the
// folder the web server serves is a symbolic link, and the switch replaces
// that link by one to the new folder with a single rename, so that every
// request sees the old release whole or the new one whole, never a mix.

#include <string>

namespace kiv {

// Makes `link` a symbolic link to the folder `target` (stored as given), by
// creating the new link beside it and renaming it over the old one. `link`
// must be a symbolic link or not exist. Raises EOSError (also where the system
// cannot replace a link to a folder in one rename: Windows).
void SwitchFolderLink(const std::string& link, const std::string& target);

// False where SwitchFolderLink always fails (Windows).
bool CanSwitchFolderLinks();

// The target a symbolic link holds, as stored; "" when `link` is not one.
std::string FolderLinkTarget(const std::string& link);

}  // namespace kiv
