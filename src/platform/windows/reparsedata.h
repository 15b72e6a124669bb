#pragma once
// Where a junction or symbolic link leads, read from its own reparse data
// (FSCTL_GET_REPARSE_POINT) rather than by letting the system follow it, so
// that what is followed is exactly the link whose owner was checked. Only code
// under platform/windows includes this.

#include <cstddef>
#include <string>

namespace kiv {

struct TLinkTarget {
  unsigned long Tag = 0;  // the reparse tag
  // A path the W calls take: "\\?\C:\...", "\\?\UNC\server\share\...",
  // "\\?\Volume{...}\..." for an absolute target; as stored (perhaps with
  // ".." components, perhaps rooted at "\") when Relative.
  std::wstring Path;
  bool Relative = false;  // a symbolic link's target relative to its folder
};

// The target of the reparse data `data` (`size` bytes, a REPARSE_DATA_BUFFER)
// when it is a junction (mount point) or a symbolic link; false for any other
// tag, and for data whose lengths do not fit.
bool ParseLinkTarget(const void* data, std::size_t size, TLinkTarget& target);

// The tag of reparse data at least 4 bytes long; 0 otherwise.
unsigned long ReparseTag(const void* data, std::size_t size);

}  // namespace kiv
