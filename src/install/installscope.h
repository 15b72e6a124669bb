#pragma once
// Where an installation of either scope puts its things, and which
// installation a start of the launcher belongs to.
//
// For all users (TInstallScope::Machine): the folders the configuration names
// (Program Files, the common application data), the record and the "Apps &
// features" entry under HKEY_LOCAL_MACHINE (the entry under HKEY_CURRENT_USER
// when the installation ran without administrator rights), the common Start
// menu and desktop, and the client folder opened to every user.
// For the current user only (TInstallScope::User): the user's own programs
// folder (%LOCALAPPDATA%\Programs\<ProgramName>), the record and the entry
// under HKEY_CURRENT_USER, the user's own Start menu and desktop; no
// administrator rights are asked for and no folder is opened to others.

#include <string>

#include "core/launcherconfiguration.h"
#include "platform/installrecord.h"

namespace kiv {

// The registry hive of an installation of `scope` (Machine or User).
TRegistryHive ScopeHive(TInstallScope scope);

// The launcher folder offered by default: DefaultLauncherInstallDir for all
// users; <the user's programs folder>\<ProgramName> for the current user
// ("" when the shell cannot give that folder).
std::string DefaultLauncherFolder(const TLauncherConfiguration& configuration, TInstallScope scope);

// The client folder of an installation whose launcher goes to
// `launcherInstallDir`. All users: DefaultAppInstallDir when it is absolute,
// otherwise that name below the launcher folder. The current user: always
// below the launcher folder, so it stays in the user's own folders:
// DefaultAppInstallDir when it is relative, "app" otherwise (an absolute
// setting, and the default one, name a folder of the machine's).
std::string AppFolderFor(const TLauncherConfiguration& configuration, TInstallScope scope,
                         const std::string& launcherInstallDir);

// The Start-menu Programs folder and the desktop folder that get the shortcuts.
std::string ProgramsFolderFor(TInstallScope scope);
std::string DesktopFolderFor(TInstallScope scope);

// The scope when nothing chooses another: the configured one; with Ask, all
// users when this process has administrator rights, the current user otherwise
// (an installation for all users needs those rights on Windows).
TInstallScope DefaultInstallScope(const TLauncherConfiguration& configuration);

// The scope the command line asks for (`requested`: Machine for /ALLUSERS,
// User for /CURRENTUSER, Ask when neither is given) checked against the
// configuration. Returns "" and sets `scope`, or the reason the request is
// refused, for the user.
std::string ResolveInstallScope(const TLauncherConfiguration& configuration, TInstallScope requested,
                                TInstallScope& scope);

// A recorded installation.
struct TInstallation {
  TInstallScope Scope = TInstallScope::Machine;
  std::string LauncherInstallDir;
  std::string AppInstallDir;
};

// Whether `runningExecutable` is the registered launcher of an installation:
// exactly (plain character equality) its launcher folder, "\" and
// LauncherExecutablePath. The current user's record is tried first, then the
// machine's, so with both installed each launcher runs its own installation.
// True and `found` set to the matching one; false otherwise, `found` then
// holding the machine's record (empty folders when there is none).
bool FindRunningInstallation(const TLauncherConfiguration& configuration, const std::string& runningExecutable,
                             TInstallation& found);

// The recorded installation a setup run over it upgrades in place, for the
// scope the command line asks for (`requested`; with Ask, the one with a
// record, the current user's first), as the package allows. True and `found`
// set; false when there is none.
bool FindInstallationToUpgrade(const TLauncherConfiguration& configuration, TInstallScope requested,
                               TInstallation& found);

// Which installation an uninstallation removes: the one `runningExecutable`
// is the launcher of; otherwise `requested` when it is Machine or User;
// otherwise the one with a record, the current user's first; otherwise the
// current user's when an "Apps & features" entry is left there, else the
// machine's. Raises ERegistryException when a record cannot be read.
TInstallScope UninstallScope(const TLauncherConfiguration& configuration, const std::string& runningExecutable,
                             TInstallScope requested);

}  // namespace kiv
