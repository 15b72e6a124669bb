#pragma once
// Shell special folders by their CSIDL number.

#include <string>

namespace kiv {

constexpr int CSIDL_PROGRAM_FILES_ID = 38;
constexpr int CSIDL_COMMON_APPDATA_ID = 35;
constexpr int CSIDL_COMMON_PROGRAMS_ID = 23;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY_ID = 25;
// The current user's own folders, for an installation made for that user only.
constexpr int CSIDL_LOCAL_APPDATA_ID = 28;
constexpr int CSIDL_PROGRAMS_ID = 2;
constexpr int CSIDL_DESKTOPDIRECTORY_ID = 16;

// The folder's path without a trailing delimiter, or "" when the shell cannot
// deliver it. Callers that join a file name to it must treat "" as an error:
// joining would otherwise address the drive root.
//
// Outside Windows a fixed stand-in is used so the logic above runs natively:
// 38 -> "<root>/opt", 35 -> "<root>/var/lib", 23 -> "<root>/usr/share/applications",
// 25 -> "<root>/Desktop", 28 -> "<root>/home/.local/share",
// 2 -> "<root>/home/.local/share/applications", 16 -> "<root>/home/Desktop",
// any other -> "". <root> is "" unless a test sets it.
std::string GetSpecialFolder(int csidl);

// The current user's own programs folder (the known folder UserProgramFiles,
// normally %LOCALAPPDATA%\Programs; the local application data folder +
// "\Programs" when the shell does not know it), "" when neither can be had.
// Outside Windows: GetSpecialFolder(28) + "/Programs".
std::string GetUserProgramFilesFolder();

// Test seam (used outside Windows only): the root under which the stand-in
// folders lie. Ignored on Windows.
void SetSpecialFolderRootForTesting(const std::string& root);

}  // namespace kiv
