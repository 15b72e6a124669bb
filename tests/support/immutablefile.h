#pragma once
// A file no rename or removal can move, not even its owner's: the native
// stand-in for a file a scanner holds without sharing (Linux's immutable
// attribute, which only root may set).

#include <string>

namespace kiv::testsupport {

// True where SetImmutable works for files below `folder` (root, on a file
// system with the attribute); the caller skips otherwise.
bool CanMakeImmutable(const std::string& folder);
bool SetImmutable(const std::string& path, bool immutable);

}  // namespace kiv::testsupport
