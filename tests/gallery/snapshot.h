#pragma once
// Hand-shake with scripts/screenshots.sh. When the gallery is given a state
// folder, a timer waits until the item's window is active and painted, writes
// its screen rectangle to <folder>/rect.txt ("left top right bottom"), then
// waits for <folder>/done and ends the process. Without a folder the item
// stays open until the user closes it.

#include <string>

namespace kiv::gallery {

void StartSnapshotTimer(const std::wstring& stateFolder);

}  // namespace kiv::gallery
