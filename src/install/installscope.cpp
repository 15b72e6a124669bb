/*
 * Maps an install scope to its registry hive and default folders, and decides which scope a setup,
 * an upgrade or an uninstallation acts on. Recorded installations are found by reading the
 * launcher and client folders with ReadInstallDirs from each scope's hive, the current user's
 * before the machine's. ResolveInstallScope and DefaultInstallScope weigh the command line against
 * the configured scope and the process's elevation. UninstallScope chains the lookups, falling
 * back to the "Apps & features" entry when no record is left.
 */
#include "install/installscope.h"

#include "core/resources.h"
#include "install/installer.h"
#include "platform/elevation.h"
#include "platform/fspath.h"
#include "platform/nativepath.h"
#include "platform/shortcut.h"
#include "platform/specialfolder.h"
#include "platform/uninstallentry.h"

namespace kiv {
namespace {

// The folder a client folder setting names on its own, as the silent
// installation and the wizard both read it.
bool IsAbsoluteSetting(const std::string& folder) {
  // Either test is enough: a setting that passes either one is treated as absolute.
  return IsAbsoluteInstallPath(folder) || Utf8Path(folder).is_absolute();
}

// An empty folder means no record for that scope, so it never matches, even when the running path
// is just the separator and the executable path.
bool IsRunningLauncher(const TLauncherConfiguration& configuration, const std::string& launcherInstallDir,
                       const std::string& runningExecutable) {
  // Plain character equality: another letter case or another separator means
  // this is not the installed copy.
  return !launcherInstallDir.empty() &&
         runningExecutable == launcherInstallDir + PathDelim + configuration.LauncherExecutablePath;
}

}  // namespace

TRegistryHive ScopeHive(TInstallScope scope) {
  return scope == TInstallScope::User ? TRegistryHive::User : TRegistryHive::Machine;
}

std::string DefaultLauncherFolder(const TLauncherConfiguration& configuration, TInstallScope scope) {
  if (scope != TInstallScope::User) return configuration.DefaultLauncherInstallDir;
  const std::string programs = GetUserProgramFilesFolder();
  // Returning "" rather than PathDelim plus the name keeps the result from looking like a usable
  // root-relative folder.
  return programs.empty() ? "" : programs + PathDelim + configuration.ProgramName;
}

std::string AppFolderFor(const TLauncherConfiguration& configuration, TInstallScope scope,
                         const std::string& launcherInstallDir) {
  const std::string& app = configuration.DefaultAppInstallDir;
  // Example: with launcherInstallDir "X", a relative setting "data" gives "X\data" for both
  // scopes, while an absolute setting gives itself for Machine and "X\app" for User.
  if (IsAbsoluteSetting(app)) {
    if (scope != TInstallScope::User) return app;
    return launcherInstallDir + PathDelim + "app";
  }
  return launcherInstallDir + PathDelim + app;
}

std::string ProgramsFolderFor(TInstallScope scope) {
  return scope == TInstallScope::User ? GetUserProgramsFolder() : GetCommonProgramsFolder();
}

std::string DesktopFolderFor(TInstallScope scope) {
  return scope == TInstallScope::User ? GetUserDesktopFolder() : GetCommonDesktopFolder();
}

TInstallScope DefaultInstallScope(const TLauncherConfiguration& configuration) {
  // A fixed scope wins whatever the process's rights.
  if (configuration.InstallScope != TInstallScope::Ask) return configuration.InstallScope;
  return IsProcessElevated() ? TInstallScope::Machine : TInstallScope::User;
}

std::string ResolveInstallScope(const TLauncherConfiguration& configuration, TInstallScope requested,
                                TInstallScope& scope) {
  const TInstallScope allowed = configuration.InstallScope;
  // Not asking for a scope never fails: the default applies.
  if (requested == TInstallScope::Ask) {
    scope = DefaultInstallScope(configuration);
    return "";
  }
  // Example: with the package allowing only User, a Machine request returns the user-only message
  // and leaves `scope` untouched.
  if (allowed != TInstallScope::Ask && requested != allowed)
    return allowed == TInstallScope::User ? ssetupscopeuseronly : ssetupscopemachineonly;
  scope = requested;
  return "";
}

bool FindRunningInstallation(const TLauncherConfiguration& configuration, const std::string& runningExecutable,
                             TInstallation& found) {
  for (const TInstallScope scope : {TInstallScope::User, TInstallScope::Machine}) {
    // Reset each pass so folders read for the user's hive never carry over into the machine's
    // attempt.
    found = TInstallation();
    found.Scope = scope;
    ReadInstallDirs(found.LauncherInstallDir, found.AppInstallDir, configuration.ProgramName, configuration.Publisher,
                    ScopeHive(scope));
    if (IsRunningLauncher(configuration, found.LauncherInstallDir, runningExecutable)) return true;
  }
  return false;
}

bool FindInstallationToUpgrade(const TLauncherConfiguration& configuration, TInstallScope requested,
                               TInstallation& found) {
  for (const TInstallScope scope : {TInstallScope::User, TInstallScope::Machine}) {
    // A scope is tried only when both the request and the package permit it.
    if (requested != TInstallScope::Ask && requested != scope) continue;
    if (configuration.InstallScope != TInstallScope::Ask && configuration.InstallScope != scope) continue;
    found = TInstallation();
    found.Scope = scope;
    ReadInstallDirs(found.LauncherInstallDir, found.AppInstallDir, configuration.ProgramName, configuration.Publisher,
                    ScopeHive(scope));
    // A scope with only a client folder recorded is not upgraded.
    if (found.LauncherInstallDir.empty()) continue;
    // A record without a client folder gets the one this scope would use by default.
    if (found.AppInstallDir.empty()) found.AppInstallDir = AppFolderFor(configuration, scope, found.LauncherInstallDir);
    return true;
  }
  // On failure the caller gets empty folders and the default Machine scope.
  found = TInstallation();
  return false;
}

TInstallScope UninstallScope(const TLauncherConfiguration& configuration, const std::string& runningExecutable,
                             TInstallScope requested) {
  TInstallation running;
  // A running installed launcher decides, whatever the command line asks for.
  if (FindRunningInstallation(configuration, runningExecutable, running)) return running.Scope;
  if (requested != TInstallScope::Ask) return requested;
  // Either recorded folder counts as an installation.
  const auto recorded = [&](TRegistryHive hive) {
    std::string launcherDir, appDir;
    ReadInstallDirs(launcherDir, appDir, configuration.ProgramName, configuration.Publisher, hive);
    return !launcherDir.empty() || !appDir.empty();
  };
  if (recorded(TRegistryHive::User)) return TInstallScope::User;
  if (recorded(TRegistryHive::Machine)) return TInstallScope::Machine;
  // Only an entry left: in the user's hive it may be from either scope (one
  // for all users made without administrator rights has it there too); the
  // user's scope removes it without asking for those rights.
  TUninstallEntry entry;
  const std::string entryName = UninstallEntryName(configuration.ProgramName, configuration.Publisher);
  if (ReadUninstallEntry(TRegistryHive::User, entryName, entry)) return TInstallScope::User;
  // Also the answer when nothing at all is found.
  return TInstallScope::Machine;
}

}  // namespace kiv
