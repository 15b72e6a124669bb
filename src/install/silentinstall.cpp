#include "install/silentinstall.h"

#include <cstdio>

#include "core/logfile.h"
#include "core/resources.h"
#include "install/installer.h"
#include "install/installscope.h"
#include "install/uninstaller.h"
#include "platform/exception.h"
#include "platform/fileretry.h"
#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "platform/installrecord.h"
#include "platform/nativepath.h"
#include "platform/paths.h"
#include "platform/shortcut.h"
#include "platform/temporaryfolder.h"
#include "platform/uninstallentry.h"

namespace kiv {
namespace {

bool Exists(const std::string& path) { return PathKind(path) != TPathKind::None; }

// A folder this attempt made may hold a link by now (the client folder is
// opened to every user): the link goes, what it leads to stays.
void RemoveTree(const std::string& folder) {
  if (IsRemovableInstallFolder(folder)) RemoveTreeQuietly(folder);
}

// What existed before the attempt, so that a failed attempt removes only what it made.
struct TBefore {
  bool Record = false;
  bool LauncherDir = false;
  bool AppDir = false;
  bool Launcher = false;
};

}  // namespace

TSilentInstall::TSilentInstall(const TLauncherConfiguration& configuration, const TSetupOptions& options)
    : configuration_(configuration), options_(options) {}

std::int32_t TSilentInstall::Run() {
  const TLauncherConfiguration& c = configuration_;
  TLogFile log(options_.LogFile);
  log.AddSecret(options_.Proxy.Password);
  failure_.clear();
  const auto fail = [&](const std::string& reason, std::int32_t status) {
    failure_ = reason;
    log.Write(ssilentlogerror + reason);
    log.Write(FormatStr(ssilentlognotinstalled, std::to_string(status)));
    std::fprintf(stderr, "%s\n", reason.c_str());
    return status;
  };
  log.Write(FormatStr(FormatStr(FormatStr(ssilentlogstart, c.ProgramName), kLauncherVersion),
                      RedactURLCredentials(c.BaseURL)));
  if (!options_.Error.empty()) return fail(options_.Error, 2);

  TInstallScope scope = TInstallScope::Machine;
  const std::string scopeError = ResolveInstallScope(c, options_.Scope, scope);
  if (!scopeError.empty()) return fail(scopeError, 2);
  // Over an installation (the same folder, or no folder named) it is upgraded
  // where it is, for whom it was made, its client folder and user data kept.
  TInstallation existing;
  const bool upgrade = FindInstallationToUpgrade(c, options_.Scope, existing) &&
                       (options_.InstallDir.empty() || options_.InstallDir == existing.LauncherInstallDir);
  if (upgrade) scope = existing.Scope;
  const TRegistryHive hive = ScopeHive(scope);
  const std::string launcherDir = !options_.InstallDir.empty() ? options_.InstallDir
                                  : upgrade                    ? existing.LauncherInstallDir
                                                               : DefaultLauncherFolder(c, scope);
  if (!IsAbsoluteInstallPath(launcherDir) && !Utf8Path(launcherDir).is_absolute())
    return fail(ssilentinvalidfolder + launcherDir, 2);
  const std::string appDir = upgrade ? existing.AppInstallDir : AppFolderFor(c, scope, launcherDir);
  const std::string launcher = launcherDir + PathDelim + c.LauncherExecutablePath;
  const char* const& scopeLine = scope == TInstallScope::User
                                     ? (upgrade ? ssilentlogupgradecurrentuser : ssilentlogcurrentuser)
                                     : (upgrade ? ssilentlogupgradeallusers : ssilentlogallusers);
  log.Write(std::string(scopeLine) + FormatStr(FormatStr(ssilentlogfolders, launcherDir), appDir));

  TInstaller installer(c);
  installer.SetScope(scope);
  if (upgrade) installer.SetUpgrade(existing);
  installer.KeepProxySettings = upgrade;
  installer.LauncherWaitMs = LauncherWaitMs;
  installer.OnProgressLine = [&log](const std::string& text) { log.Write(text); };
  installer.Synchronizer().OnUpdateProgress = [&installer](TFileSinchronizer* sender, const std::string& text,
                                                           std::int32_t value) {
    installer.UpdateProgress(sender, text, value);
  };
  const TProxySettings& proxy = options_.Proxy;
  if (!proxy.Host.empty()) {
    installer.ProxyConfig().SetProxy(proxy);
    log.Write(ssilentlogproxy + proxy.Host + ":" + proxy.Port + (proxy.User.empty() ? "" : ssilentlogproxyuser + proxy.User));
  } else {
    installer.ProxyConfig().Clear();
    // The proxy file of a client folder for all users may come from any of
    // them: it is kept for the users, never used by this installation.
    log.Write(upgrade ? ssilentlogkeptproxy : ssummarynoproxy);
  }

  TBefore before;
  try {
    std::string l, a;
    ReadInstallDirs(l, a, c.ProgramName, c.Publisher, hive);
    before.Record = !l.empty() || !a.empty();
  } catch (const Exception&) {
    before.Record = true;  // something is there: never remove it
  }
  before.LauncherDir = Exists(launcherDir);
  before.AppDir = Exists(appDir);
  before.Launcher = Exists(launcher);

  try {
    // The wizard checks the launcher version before it asks for the folder;
    // a server that cannot be reached stops here, before anything is written.
    log.Write(ssilentlogcheckingversion);
    // Not beside the setup program: its folder may be read-only (a CD, a share).
    const TTemporaryFolder versionFolder("kiv-versaoinfo");
    if (!installer.Synchronizer().IsLauncherUpToDate(versionFolder.Path(), c.BaseURL, installer.ProxyConfig()))
      log.Write(ssilentlogotherversion);
    installer.InstallTo(launcherDir, !options_.NoDesktop);
  } catch (const std::exception& error) {
    const std::string reason = ErrorText(error);
    // Undo what this attempt made; an earlier installation stays as it was.
    if (!before.Record) {
      try {
        DeleteInstallRecord(c.ProgramName, c.Publisher, hive);
        const std::string entryName = UninstallEntryName(c.ProgramName, c.Publisher);
        if (scope != TInstallScope::User) DeleteUninstallEntry(TRegistryHive::Machine, entryName);
        DeleteUninstallEntry(TRegistryHive::User, entryName);
      } catch (const Exception&) {
      }
      for (const std::string& folder : {ProgramsFolderFor(scope), DesktopFolderFor(scope)})
        if (!folder.empty()) DeleteFileRetrying(folder + PathDelim + ShortcutFileName(c.ProgramName), 1000);
    }
    if (!before.AppDir) RemoveTree(appDir);
    if (!before.LauncherDir) {
      RemoveTree(launcherDir);
    } else if (!before.Launcher) {
      DeleteFileRetrying(launcher, 1000);
      if (!before.Record) DeleteFileRetrying(launcherDir + PathDelim + c.ProgramName + ".ico", 1000);
    }
    return fail(reason, 1);
  }
  log.Write(ssilentloginstalled);
  return 0;
}

}  // namespace kiv
