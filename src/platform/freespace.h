#pragma once
// Room left on the volume of a folder.

#include <cstdint>
#include <string>

namespace kiv {

// The bytes the calling user may still write on the volume that holds
// `folder` (quotas and reserved blocks taken into account); false when the
// system cannot tell.
bool FreeSpaceOf(const std::string& folder, std::uint64_t& bytes);

// FreeSpaceOf, and the size of that volume as the calling user sees it (a
// quota's size where one applies); false when the system cannot tell.
bool VolumeSpaceOf(const std::string& folder, std::uint64_t& available, std::uint64_t& total);

}  // namespace kiv
