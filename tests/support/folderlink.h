#pragma once
// Planting links in test folders the way a user would: natively a symbolic
// link; under Wine a Unix symbolic link made by /bin/ln, which Wine shows to
// the program as a reparse point (what a junction or symbolic link is on
// Windows).

#include <string>
#include <vector>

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

// Swaps each of `folders` in turn (give them deepest first) for a link to
// `target`: the folder renamed to its name with "-aside" appended, a link made
// in its place, as another user racing the program would. Returns the links
// made. Under Wine all of it is one Unix process, not one per link, so that a
// test can swap a whole tree at every step of an update in seconds.
std::vector<std::string> SwapFoldersForLinks(const std::vector<std::string>& folders, const std::string& target);

// RemovePlantedLink for each of `links`, at once.
void RemovePlantedLinks(const std::vector<std::string>& links);

}  // namespace kiv::testsupport
