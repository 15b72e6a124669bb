/*
 * Lists the folders an uninstallation must refuse: the fixed special folders, a windows folder
 * beside /opt, /home, /root, and the effective user's home folder from the password database.
 */
#include "platform/systemfolders.h"

#include <pwd.h>
#include <unistd.h>

#include "platform/specialfolder.h"

namespace kiv {

TSystemFolders GetSystemFolders() {
  TSystemFolders folders;
  for (const int csidl :
       {CSIDL_PROGRAM_FILES_ID, CSIDL_COMMON_APPDATA_ID, CSIDL_COMMON_PROGRAMS_ID, CSIDL_COMMON_DESKTOPDIRECTORY_ID})
    folders.Shared.push_back(GetSpecialFolder(csidl));
  // The stand-in root is that of the stand-in Program Files ("<root>/opt").
  const std::string programs = GetSpecialFolder(CSIDL_PROGRAM_FILES_ID);
  // Drops the trailing "/opt": root "/t" gives "/t/windows", and the empty root gives "/windows".
  folders.Windows = programs.substr(0, programs.size() - 4) + "/windows";
  folders.Profiles = "/home";
  folders.ProfileRoots.push_back("/root");
  if (const passwd* user = getpwuid(geteuid()); user != nullptr && user->pw_dir != nullptr)
    folders.ProfileRoots.push_back(user->pw_dir);
  return folders;
}

}  // namespace kiv
