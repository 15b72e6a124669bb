#pragma once
// The launcher's command line, in the spelling the most common Windows
// installers use (deployment tools know it):
//   /S [/ALLUSERS | /CURRENTUSER] [/D=<folder>] [/PROXY=host:port [/PROXYUSER=u /PROXYPASS=p]]
//      [/NODESKTOP] [/LOG=<file>]
//   /uninstall [/S] [/ALLUSERS | /CURRENTUSER]        /?        /version
// Option names ignore letter case. "/D=" must come last and takes the rest of
// the line as it stands, so a folder with blanks needs no quotes. Other values
// may be enclosed in double quotes.

#include <cstdint>
#include <string>

#include "core/launcherconfiguration.h"
#include "platform/proxysettings.h"

namespace kiv {

enum class TSetupMode {
  Wizard,         // no option: the wizard or the update-and-run cycle
  Silent,         // /S: installation without windows
  Help,           // /?
  Version,        // /version: the build version alone on a line
  Uninstall,      // /uninstall, quiet with /S
  FinishRemoval,  // internal: the temporary copy that deletes the launcher
};

struct TSetupOptions {
  TSetupMode Mode = TSetupMode::Wizard;
  bool Quiet = false;
  std::string InstallDir;
  TProxySettings Proxy;  // /PROXY, /PROXYUSER, /PROXYPASS; the password is never logged or shown
  bool NoDesktop = false;
  // /ALLUSERS: Machine; /CURRENTUSER: User; neither: Ask (the package's choice).
  TInstallScope Scope = TInstallScope::Ask;
  std::string LogFile;
  // FinishRemoval: the process to wait for, the file and the folder to remove.
  std::uint32_t ProcessId = 0;
  std::string RemoveFile;
  std::string RemoveFolder;
  // Not empty when the line is not understood: the reason, in Portuguese.
  std::string Error;
};

// The switch of the internal FinishRemoval mode.
inline constexpr const char* kFinishRemovalSwitch = "/kiv-finish-removal";

// Reads the arguments part of a command line (after the program's name).
TSetupOptions ParseSetupOptions(const std::string& argumentsLine);

}  // namespace kiv
