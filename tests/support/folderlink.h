#pragma once
// Planting links in test folders the way a user would: natively a symbolic
// link; under Wine a Unix symbolic link made by /bin/ln, which Wine shows to
// the program as a reparse point (what a junction or symbolic link is on
// Windows).

#include <string>

namespace kiv::testsupport {

// Makes `link` (a path as this process names it) a symbolic link to the folder
// `target`. False when the system refuses.
bool MakeFolderLink(const std::string& link, const std::string& target);

// MakeFolderLink, then the link given to another user, as if that user had
// planted it. False where this cannot be done (not root natively; under Wine,
// which keeps no owners): the caller skips.
bool MakeForeignFolderLink(const std::string& link, const std::string& target);

// True where the links MakeFolderLink plants are Unix symbolic links seen
// through Wine, which the Windows calls that remove a link (RemoveDirectoryW)
// cannot take away; Windows removes its own links with them.
bool PlantedLinksOutliveRemoval();

// Removes a link made by MakeFolderLink (the link, never what it leads to),
// whatever the program under test left of it.
void RemovePlantedLink(const std::string& link);

}  // namespace kiv::testsupport
