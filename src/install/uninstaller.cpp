#include "install/uninstaller.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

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
#include "platform/fileretry.h"
#include "platform/fspath.h"
#include "platform/installrecord.h"
#include "platform/modulefile.h"
#include "platform/nativepath.h"
#include "platform/paths.h"
#include "platform/processlist.h"
#include "platform/shortcut.h"
#include "platform/specialfolder.h"
#include "platform/uninstallentry.h"
#include "update/filecomparation.h"

namespace kiv {
namespace {

// The folder without delimiters at its end, "/" read as "\".
std::string Normalized(const std::string& folder) {
  std::string text = AsciiLower(ToForwardSlashes(folder));
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string RelativeName(const std::filesystem::path& file, const std::filesystem::path& root) {
  return ToForwardSlashes(PathUtf8(file.lexically_relative(root)));
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(Utf8Path(a), Utf8Path(b), error);
}

void RemoveIfEmpty(const std::string& folder) {
  std::error_code error;
  if (!folder.empty()) std::filesystem::remove(Utf8Path(folder), error);  // refuses a folder that is not empty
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
  for (const int csidl :
       {CSIDL_PROGRAM_FILES_ID, CSIDL_COMMON_APPDATA_ID, CSIDL_COMMON_PROGRAMS_ID, CSIDL_COMMON_DESKTOPDIRECTORY_ID}) {
    const std::string shared = GetSpecialFolder(csidl);
    if (!shared.empty() && Normalized(shared) == path) return false;
  }
  // The current user's own folders that an installation for that user uses.
  for (const std::string& own : {GetSpecialFolder(CSIDL_LOCAL_APPDATA_ID), GetUserProgramFilesFolder(),
                                 GetSpecialFolder(CSIDL_PROGRAMS_ID), GetSpecialFolder(CSIDL_DESKTOPDIRECTORY_ID)})
    if (!own.empty() && Normalized(own) == path) return false;
  return true;
}

void RegisterUninstallEntry(const TLauncherConfiguration& configuration, const std::string& launcherInstallDir,
                            const std::string& appInstallDir, const std::string& iconFile, TInstallScope scope) {
  const std::string launcher = launcherInstallDir + PathDelim + configuration.LauncherExecutablePath;
  std::uintmax_t bytes = 0;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(Utf8Path(appInstallDir), error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError)) bytes += it->file_size(sizeError);
  }
  bytes += std::filesystem::file_size(Utf8Path(launcher), error);
  TUninstallEntry entry;
  entry.DisplayName = configuration.ProgramName;
  entry.Publisher = configuration.Publisher;
  entry.DisplayVersion = kLauncherVersion;
  entry.DisplayIcon = iconFile.empty() ? launcher : iconFile;
  entry.InstallLocation = launcherInstallDir;
  entry.EstimatedSizeKB = static_cast<std::uint32_t>(std::min<std::uintmax_t>((bytes + 1023) / 1024, 0xFFFFFFFFu));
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
  const std::filesystem::path root = Utf8Path(appDir);
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && IsIgnored(RelativeName(it->path(), root), configuration_.IgnoreFiles))
      return true;
  }
  return false;
}

void TUninstaller::RemoveClientFiles(const std::string& appDir, bool keepUserData) {
  std::error_code error;
  const std::filesystem::path root = Utf8Path(appDir);
  if (!std::filesystem::is_directory(root, error)) return;
  if (!IsRemovableInstallFolder(appDir)) throw Exception("Pasta da aplicação não pode ser removida: " + appDir);
  std::vector<std::filesystem::path> files;
  std::vector<std::filesystem::path> folders;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // A link is removed as a link; what it points to is never entered.
    if (it->is_directory(error) && !it->is_symlink(error))
      folders.push_back(it->path());
    else
      files.push_back(it->path());
  }
  if (error) throw Exception("Não foi possível listar a pasta " + appDir + ": " + error.message());
  const std::string self = ModuleFileName();
  for (const std::filesystem::path& file : files) {
    if (keepUserData && IsIgnored(RelativeName(file, root), configuration_.IgnoreFiles)) continue;
    const std::string name = PathUtf8(file);
    if (SameFile(name, self)) continue;  // the launcher copy goes last, after this process
    if (!DeleteFileRetrying(name, WaitMs)) throw Exception("Não foi possível apagar o arquivo " + name);
  }
  // Deepest first; a folder still holding kept data stays.
  std::sort(folders.begin(), folders.end(),
            [](const auto& a, const auto& b) { return a.native().size() > b.native().size(); });
  for (const std::filesystem::path& folder : folders) std::filesystem::remove(folder, error);
  std::filesystem::remove(root, error);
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

  if (!c.AppExecutablePath.empty()) {
    if (const TProcessId running = FindProcessByName(c.AppExecutablePath)) {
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
      if (SameFile(launcher, ModuleFileName())) {
        DeleteAfterExit(launcher, launcherDir, FinishSwitch);
      } else {
        DeleteFileRetrying(launcher, WaitMs);
        RemoveIfEmpty(launcherDir);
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
