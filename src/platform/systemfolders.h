#pragma once
// The system's own folders, which no installation may be emptied as: a client
// folder recorded as one of them (by a mistaken setting or by a user who
// rewrote the record) must never turn an uninstallation against them.

#include <string>
#include <vector>

namespace kiv {

struct TSystemFolders {
  // Each is refused itself: Program Files (both views on 64-bit Windows, also
  // from a 32-bit process), the common application data, the all-users Start
  // menu Programs and desktop folders.
  std::vector<std::string> Shared;
  // Refused itself and everything below it: the Windows folder.
  std::string Windows;
  // The folder the users' profiles lie in (refused itself, and every folder
  // directly in it, each being some user's profile root).
  std::string Profiles;
  // The profile roots the system knows of, wherever they lie, and the running
  // user's own.
  std::vector<std::string> ProfileRoots;
};

// Outside Windows: the stand-ins of GetSpecialFolder (platform/specialfolder.h)
// for the shared folders, "<root>/windows" for the Windows folder, "/home" and
// the running user's home folder and "/root" for the profiles. Folders the
// system cannot deliver are left empty.
TSystemFolders GetSystemFolders();

}  // namespace kiv
