#include "install/uninstaller.h"

#include <algorithm>
#include <cstdio>

#include "core/buildversion.h"
#include "core/questions.h"
#include "core/resources.h"
#include "gui/dialogs.h"
#include "install/installer.h"
#include "install/installscope.h"
#include "platform/asciicase.h"
#include "platform/commandline.h"
#include "platform/deferreddelete.h"
#include "platform/elevation.h"
#include "platform/exception.h"
#include "platform/fileidentity.h"
#include "platform/fileretry.h"
#include "platform/filewalk.h"
#include "platform/folderhandle.h"
#include "platform/installrecord.h"
#include "platform/modulefile.h"
#include "platform/nativepath.h"
#include "platform/paths.h"
#include "platform/processlist.h"
#include "platform/shortcut.h"
#include "platform/specialfolder.h"
#include "platform/systemfolders.h"
#include "platform/uninstallentry.h"
#include "update/filecomparation.h"

namespace kiv {
namespace {

// The folder's comparison key (platform/filewalk.h) without delimiters at its end.
std::string Normalized(const std::string& folder) {
  std::string text = FileNameKey(folder);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool IsSystemFolder(const std::string& path) {
  const TSystemFolders system = GetSystemFolders();
  const auto same = [&path](const std::string& other) { return !other.empty() && Normalized(other) == path; };
  if (std::any_of(system.Shared.begin(), system.Shared.end(), same)) return true;
  if (std::any_of(system.ProfileRoots.begin(), system.ProfileRoots.end(), same)) return true;
  if (same(system.Profiles)) return true;
  // Every folder directly in the profiles folder is some user's profile root.
  const std::size_t parentEnd = path.rfind('/');
  if (!system.Profiles.empty() && parentEnd != std::string::npos &&
      Normalized(system.Profiles) == path.substr(0, parentEnd))
    return true;
  if (!system.Windows.empty()) {
    const std::string windows = Normalized(system.Windows);
    if (path == windows || path.rfind(windows + "/", 0) == 0) return true;
  }
  return false;
}

bool IsUserData(const TFolderEntry& entry, const std::vector<std::string>& ignoreFiles) {
  return (entry.Kind == TPathKind::File || entry.Kind == TPathKind::Link) && IsIgnored(entry.Name, ignoreFiles);
}

}  // namespace

bool IsRemovableInstallFolder(const std::string& folder) {
  if (folder.empty()) return false;
  const std::string path = Normalized(folder);
  // Outside Windows an absolute folder starts with "/"; on Windows with a drive or "\\".
  const bool drive = IsAbsoluteInstallPath(folder);
  if (!drive && path[0] != '/') return false;
  // At least one named folder below the root: "c:/x", "//server/share/x", "/x".
  size_t rootEnd = 0;
  if (path.size() >= 2 && path[0] == '/' && path[1] == '/') {
    rootEnd = path.find('/', path.find('/', 2) + 1);
    if (rootEnd == std::string::npos) return false;
  } else {
    rootEnd = drive ? 2 : 0;
  }
  const std::string below = path.substr(rootEnd);
  if (below.size() < 2 || below.find("/..") != std::string::npos) return false;
  // "." and empty segments would let a system folder pass as another name.
  if (below.find("//") != std::string::npos || below.find("/./") != std::string::npos ||
      below.compare(below.size() - 2, 2, "/.") == 0)
    return false;
  if (IsSystemFolder(path)) return false;
  // The current user's own folders that an installation for that user uses.
  for (const std::string& own : {GetSpecialFolder(CSIDL_LOCAL_APPDATA_ID), GetUserProgramFilesFolder(),
                                 GetSpecialFolder(CSIDL_PROGRAMS_ID), GetSpecialFolder(CSIDL_DESKTOPDIRECTORY_ID)})
    if (!own.empty() && Normalized(own) == path) return false;
  return true;
}

void RegisterUninstallEntry(const TLauncherConfiguration& configuration, const std::string& launcherInstallDir,
                            const std::string& appInstallDir, const std::string& iconFile, TInstallScope scope) {
  const std::string launcher = launcherInstallDir + PathDelim + configuration.LauncherExecutablePath;
  const std::uint64_t bytes = TreeSize(appInstallDir) + FileSizeOf(launcher);
  TUninstallEntry entry;
  entry.DisplayName = configuration.ProgramName;
  entry.Publisher = configuration.Publisher;
  entry.DisplayVersion = BuildVersionText(RunningLauncherBuild());
  entry.DisplayIcon = iconFile.empty() ? launcher : iconFile;
  entry.InstallLocation = launcherInstallDir;
  entry.EstimatedSizeKB = static_cast<std::uint32_t>(std::min<std::uint64_t>((bytes + 1023) / 1024, 0xFFFFFFFFu));
  entry.UninstallString = BuildCommandLine(launcher, {"/uninstall"});
  entry.QuietUninstallString = BuildCommandLine(launcher, {"/uninstall", "/S"});
  const bool machine = scope != TInstallScope::User && IsProcessElevated();
  WriteUninstallEntry(machine ? TRegistryHive::Machine : TRegistryHive::User,
                      UninstallEntryName(configuration.ProgramName, configuration.Publisher), entry);
}

TUninstaller::TUninstaller(const TLauncherConfiguration& configuration, bool quiet)
    : configuration_(configuration), quiet_(quiet) {}

void TUninstaller::Tell(const std::string& text, bool error) {
  LastMessage = text;
  if (quiet_) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  QuestionDlg(configuration_.ProgramName, text, error ? TMsgDlgType::mtError : TMsgDlgType::mtInformation, OkButton());
}

bool TUninstaller::Ask(const std::string& text) {
  return QuestionDlg(configuration_.ProgramName, text, TMsgDlgType::mtConfirmation, YesNoButtons()) == mrYes;
}

bool TUninstaller::HasUserData(const std::string& appDir) const {
  const std::vector<TFolderEntry> entries = ListEntriesRecursive(appDir);
  return std::any_of(entries.begin(), entries.end(),
                     [this](const TFolderEntry& entry) { return IsUserData(entry, configuration_.IgnoreFiles); });
}

void TUninstaller::RemoveClientFiles(const std::string& appDir, bool keepUserData) {
  const TPathKind kind = PathKind(appDir);
  if (kind != TPathKind::Folder && kind != TPathKind::Link) return;
  if (!IsRemovableInstallFolder(appDir)) throw Exception(MessageOf(sappfoldernotremovable) + appDir);
  // The folder is writable by every user: whatever stands in it, or in its
  // place, may be a link planted to turn this (elevated) run against files
  // elsewhere. A link goes as a link; what it leads to is never entered.
  if (kind == TPathKind::Link) {
    RemoveLink(appDir);
    return;
  }
  // Held open from here: a folder in it swapped for a link after the walk
  // is never gone through (platform/folderhandle.h).
  const TFolderHandle top = TFolderHandle::OpenTop(appDir);
  const std::string self = ModuleFileName();
  const std::vector<TFolderEntry> entries = ListBelow(top);
  for (const TFolderEntry& entry : entries) {
    if (entry.Kind == TPathKind::Folder) continue;
    if (keepUserData && IsUserData(entry, configuration_.IgnoreFiles)) continue;
    const std::string name = JoinPath(appDir, entry.Name);
    // A link that cannot be removed stays, as a folder still holding kept data does.
    if (entry.Kind == TPathKind::Link) {
      DeleteBelow(top, entry.Name, 0);
      continue;
    }
    if (IsSameFile(name, self)) continue;  // the launcher copy goes last, after this process
    if (!DeleteBelow(top, entry.Name, WaitMs)) throw Exception(MessageOf(scannotdeletefile) + name);
  }
  // The walk lists a folder before its contents: backwards, the deepest come
  // first. A folder still holding kept data stays.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (it->Kind == TPathKind::Folder) RemoveEmptyFolderBelow(top, it->Name);
  RemoveEmptyFolder(appDir);
}

TUninstallResult TUninstaller::Run() {
  const TLauncherConfiguration& c = configuration_;
  std::string launcherDir;
  std::string appDir;
  TUninstallEntry entry;
  bool machineEntry = false;
  bool userEntry = false;
  TInstallScope scope = Scope;
  try {
    if (scope == TInstallScope::Ask) scope = UninstallScope(c, ModuleFileName(), TInstallScope::Ask);
    ReadInstallDirs(launcherDir, appDir, c.ProgramName, c.Publisher, ScopeHive(scope));
    const std::string entryName = UninstallEntryName(c.ProgramName, c.Publisher);
    // The machine's entry belongs to an installation for all users only.
    if (scope != TInstallScope::User) machineEntry = ReadUninstallEntry(TRegistryHive::Machine, entryName, entry);
    userEntry = ReadUninstallEntry(TRegistryHive::User, entryName, entry);
  } catch (const Exception& error) {
    Tell(FormatStr(suninstallfailed, ErrorText(error)), true);
    return urFailed;
  }
  if (launcherDir.empty() && appDir.empty() && !machineEntry && !userEntry) {
    Tell(FormatStr(suninstallnothing, c.ProgramName), false);
    return urRemoved;
  }
  if (!quiet_ && !Ask(FormatStr(suninstallconfirm, c.ProgramName))) return urCancelled;

  // The client of this installation only: its full path, never its file name alone.
  if (!c.AppExecutablePath.empty() && !appDir.empty()) {
    if (const TProcessId running = FindProcessByName(JoinPath(appDir, c.AppExecutablePath))) {
      if (!quiet_ && !Ask(FormatStr(skillpreviousapplication, c.ProgramName))) {
        Tell(suninstallclientrunning, false);
        return urCancelled;
      }
      try {
        KillProcess(running);
      } catch (const Exception& error) {  // it still runs: its files cannot go
        Tell(FormatStr(suninstallfailed, ErrorText(error)), true);
        return urFailed;
      }
      WaitForProcessExit(running, WaitMs);
    }
  }
  bool keepUserData = true;
  if (!quiet_ && !appDir.empty() && HasUserData(appDir)) keepUserData = Ask(suninstallkeepuserdata);

  try {
    const std::string shortcut = ShortcutFileName(c.ProgramName);
    for (const std::string& folder : {ProgramsFolderFor(scope), DesktopFolderFor(scope)})
      if (!folder.empty()) DeleteFileRetrying(folder + PathDelim + shortcut, WaitMs);
    if (!launcherDir.empty()) DeleteFileRetrying(launcherDir + PathDelim + c.ProgramName + ".ico", WaitMs);
    if (!appDir.empty()) RemoveClientFiles(appDir, keepUserData);
    DeleteInstallRecord(c.ProgramName, c.Publisher, ScopeHive(scope));
    const std::string entryName = UninstallEntryName(c.ProgramName, c.Publisher);
    if (scope != TInstallScope::User) DeleteUninstallEntry(TRegistryHive::Machine, entryName);
    DeleteUninstallEntry(TRegistryHive::User, entryName);
    if (!launcherDir.empty()) {
      const std::string launcher = launcherDir + PathDelim + c.LauncherExecutablePath;
      if (IsSameFile(launcher, ModuleFileName())) {
        DeleteAfterExit(launcher, launcherDir, FinishSwitch);
      } else {
        DeleteFileRetrying(launcher, WaitMs);
        RemoveEmptyFolder(launcherDir);
      }
    }
  } catch (const Exception& error) {
    Tell(FormatStr(suninstallfailed, ErrorText(error)), true);
    return urFailed;
  }
  Tell(FormatStr(suninstallcomplete, c.ProgramName), false);
  return urRemoved;
}

}  // namespace kiv
