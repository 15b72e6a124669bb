/*
 * Replaces the launcher's own executable with a newer published build and then confirms or undoes
 * that swap, with the work split across two processes. Run checks key and refusal state, then
 * TryRelease downloads the package beside the executable, checks it with CheckPackage, records the
 * build as Trying in the user's swap state, swaps the two files by rename, starts the new one and
 * polls that state. The started build's ConfirmStart sets Confirmed in the same state, and that
 * flag is the only signal the waiting process reads. Without it, the old executable goes back and
 * Refuse records the build.
 */
#include "update/selfupdate.h"

#include <algorithm>
#include <memory>

#include "core/buildversion.h"
#include "platform/authenticode.h"
#include "platform/childprocess.h"
#include "platform/filestream.h"
#include "platform/filewalk.h"
#include "platform/folderhandle.h"
#include "platform/modulefile.h"
#include "platform/paths.h"
#include "platform/processcommandline.h"
#include "platform/processlist.h"
#include "platform/sleep.h"
#include "platform/testhalt.h"
#include "update/launcherreplacement.h"
#include "update/launcherswapstate.h"

namespace kiv {
namespace {

// The downloaded package's name beside the executable; TryRelease deletes any leftover of this
// name before each attempt.
constexpr char kNewSuffix[] = ".kivnew";
// A swapped-in build that did not confirm is renamed to this suffix, and a later ConfirmStart
// deletes it.
constexpr char kFailedSuffix[] = ".kivfailed";
// The poll interval of the confirmation wait. `waited` adds this per round, so ConfirmWaitMs
// counts polls and leaves out the time spent reading the state.
constexpr unsigned kPollMs = 100;

// The executable's last path component, whichever delimiter came before it.
std::string LastComponent(const std::string& path) {
  // Both delimiters count, e.g. "bin\\kiv.exe" gives "kiv.exe"; a path with no delimiter is
  // returned whole.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TLauncherSelfUpdate::TLauncherSelfUpdate(const TLauncherConfiguration& configuration, const std::string& launcherDir,
                                         const std::string& appDir, TLogFile* log)
    : configuration_(configuration), appDir_(appDir), log_(log) {
  // LauncherExecutablePath may hold subfolders of its own, so folder_ and name_ come from the
  // joined path rather than from launcherDir.
  const std::string executable = launcherDir + PathDelim + configuration.LauncherExecutablePath;
  folder_ = ExtractFileDir(executable);
  name_ = LastComponent(executable);
}

void TLauncherSelfUpdate::Log(const std::string& line) const {
  // A null log drops every line.
  if (log_) log_->Write(line);
}

bool TLauncherSelfUpdate::ConfirmStart() {
  TLauncherSwapState state = ReadLauncherSwapState(appDir_);
  const TBuildVersion running = RunningLauncherBuild();
  bool confirmed = false;
  // Confirms only when the state names exactly this running build as tried and not yet confirmed;
  // the old process polls for this Confirmed flag.
  if (state.Trying && *state.Trying == running && !state.Confirmed) {
    HaltHereForTesting("selfupdate-confirming");
    state.Confirmed = true;
    // `confirmed` is true only if the write succeeded. A failed write leaves the waiting process
    // to time out and undo the swap.
    confirmed = WriteLauncherSwapState(appDir_, state);
    if (confirmed) Log("Autoatualização: a compilação " + BuildVersionText(running) + " está em execução");
  }
  // Also holds on later starts of a confirmed build, so the vouching key stays in use until Run
  // clears it from the state.
  if (state.Trying && *state.Trying == running && !state.VouchingKey.empty() &&
      state.VouchingKey != configuration_.UpdatePublicKey)
    transitionKey_ = state.VouchingKey;
  // The executable put aside by the last swap still runs while the one it
  // started confirms (and would need its name to put itself back): it goes
  // at a later start.
  if (confirmed) return true;
  // Runs only on a start that did not confirm. Errors opening the folder are swallowed, because
  // ConfirmStart never raises.
  try {
    const TFolderHandle folder = TFolderHandle::OpenTop(folder_);
    for (const std::string& left : {LauncherAsideName(name_), name_ + kNewSuffix, name_ + kFailedSuffix}) {
      unsigned long code = 0;
      // Only plain files are deleted; a folder of one of these names, or a deletion that fails, is
      // left without a log line.
      if (folder.KindOf(left) == TPathKind::File && folder.TryDelete(left, code))
        Log("Autoatualização: removido " + left);
    }
  } catch (const Exception&) {
  }
  return confirmed;
}

bool TLauncherSelfUpdate::Run(TFileSinchronizer& synchronizer) {
  const TBuildVersion running = RunningLauncherBuild();
  // The key is cleared in the state first and in memory only if that write succeeded, so a failed
  // write is tried again at the next Run.
  if (!transitionKey_.empty() && synchronizer.ListSignedByOwnKey()) {
    // The publisher signs with the new key now: the old one is trusted no more.
    TLauncherSwapState state = ReadLauncherSwapState(appDir_);
    state.VouchingKey.clear();
    if (WriteLauncherSwapState(appDir_, state)) {
      transitionKey_.clear();
      synchronizer.TransitionPublicKey.clear();
      Log("Autoatualização: a lista veio assinada pela chave deste lançador; a chave anterior não é mais aceita");
    }
  }
  // Checked after the key transition, so even a launcher that never swaps still drops a vouching
  // key it no longer needs.
  if (configuration_.UpdatePublicKey.empty()) {
    Log("Autoatualização desligada: sem UpdatePublicKey, o lançador nunca troca o próprio executável");
    return false;
  }
  std::string failure;
  const std::optional<TLauncherRelease> release = synchronizer.NewerLauncher(running, failure);
  if (!release) {
    // No release with an empty `failure` means nothing newer is published; only a failed fetch is
    // logged.
    if (!failure.empty()) Log("Autoatualização: lançador publicado não obtido: " + failure);
    return false;
  }
  Log("Autoatualização: publicada a compilação " + BuildVersionText(release->Build) + " do lançador (esta é a " +
      BuildVersionText(running) + ")");
  const TLauncherSwapState state = ReadLauncherSwapState(appDir_);
  // A published build at or below the last refused one is skipped.
  if (state.Refused && release->Build <= *state.Refused) {
    Log("Autoatualização: a compilação " + BuildVersionText(*state.Refused) +
        " já foi recusada; espera-se uma mais nova");
    return false;
  }
  // The confirmation travels through this state, so without a place to keep it a swap could never
  // be confirmed.
  if (!CanKeepLauncherSwapState(appDir_)) {
    Log("Autoatualização não tentada: o usuário não tem pasta de estado própria");
    return false;
  }
  try {
    return TryRelease(synchronizer, *release);
  } catch (const std::exception& error) {
    Log("Autoatualização falhou: " + ErrorLogText(error));
  }
  return false;
}

std::string TLauncherSelfUpdate::CheckPackage(const std::string& path, const TLauncherRelease& release, bool& refuse,
                                              std::string& packageKey) const {
  // Length and digest failures leave `refuse` false, since a broken download or cache can cause
  // them. It is set true before every later check, so each later failure refuses the build.
  refuse = false;
  // Length first, which spares hashing a file of the wrong size.
  const std::int64_t length = static_cast<std::int64_t>(FileSizeOf(path));
  if (length != release.Length)
    return "o pacote tem " + std::to_string(length) + " bytes, publicados " + std::to_string(release.Length);
  const std::string digest = FileSHA256(path);
  if (digest != release.SHA256) return "SHA-256 do pacote " + digest + ", publicado " + release.SHA256;
  refuse = true;
  // The configuration is read from the package itself, the one embedded in the downloaded
  // executable.
  TLauncherConfiguration package;
  try {
    package.LoadFromFile(path);
  } catch (const Exception& error) {
    return "a configuração embutida não pôde ser lida: " + ErrorLogText(error);
  }
  if (package.ProgramName != configuration_.ProgramName || package.Publisher != configuration_.Publisher ||
      package.BaseURL != configuration_.BaseURL)
    return "o pacote é de outro programa (" + package.ProgramName + ", " + package.Publisher + ", " + package.BaseURL +
           ")";
  if (package.UpdatePublicKey.empty()) return "o pacote não tem UpdatePublicKey";
  // Set before the remaining checks; TryRelease uses it only when every check passes.
  packageKey = package.UpdatePublicKey;
  std::optional<TVersionResource> resource;
  {
    TFileStream file(path, TFileStream::fmOpenRead);
    resource = ReadVersionResource(file);
  }
  if (!resource) return "o pacote não tem recurso de versão";
  if (resource->FileVersion != release.Build)
    return "o recurso de versão do pacote diz " + BuildVersionText(resource->FileVersion) + ", publicada a " +
           BuildVersionText(release.Build);
  const TExecutableSignature own = ReadExecutableSignature(ModuleFileName());
  // Applies only when the running launcher carries some signature. If its own is present but not
  // Valid, every package fails the certificate comparison.
  if (own.State != TSignatureState::Unsigned) {
    const TExecutableSignature theirs = ReadExecutableSignature(path);
    if (theirs.State != TSignatureState::Valid)
      return "o lançador em execução é assinado (Authenticode) e o pacote não tem assinatura válida" +
             (theirs.Reason.empty() ? std::string() : ": " + theirs.Reason);
    if (own.State != TSignatureState::Valid || theirs.SignerCertificate != own.SignerCertificate)
      return "o pacote é assinado por outro certificado";
  }
  return std::string();
}

void TLauncherSelfUpdate::Refuse(const TBuildVersion& build) {
  TLauncherSwapState state = ReadLauncherSwapState(appDir_);
  // Keeps the highest refused build, so refusing an older one never lowers the bar.
  state.Refused = state.Refused ? std::max(*state.Refused, build) : build;
  // Trying is cleared only when it names this build. A failed write is not reported.
  if (state.Trying && *state.Trying == build) state.Trying.reset();
  WriteLauncherSwapState(appDir_, state);
}

bool TLauncherSelfUpdate::TryRelease(TFileSinchronizer& synchronizer, const TLauncherRelease& release) {
  const TFolderHandle folder = TFolderHandle::OpenTop(folder_);
  const std::string staged = name_ + kNewSuffix;
  const std::string aside = LauncherAsideName(name_);
  unsigned long code = 0;
  // Removes a leftover from an interrupted attempt before the write probe creates the file again.
  folder.TryDelete(staged, code);
  // Whether this process may write the folder at all: an installation for all
  // users run by one of them may not, and then the setup is the way.
  try {
    // The created file is closed at once; it serves only as the write probe and as the download
    // target.
    folder.CreateNew(staged).reset();
  } catch (const Exception& error) {
    Log("Autoatualização: há um lançador mais novo (compilação " + BuildVersionText(release.Build) + "), mas a pasta " +
        folder_ + " não pode ser gravada por este usuário (" + ErrorLogText(error) +
        "); a instalação com /S o atualiza");
    return false;
  }
  const std::string stagedPath = JoinPath(folder_, staged);
  try {
    THTTPDownloader& downloader = synchronizer.Downloader();
    // Bounds the download to the published length while it is in scope.
    const TDownloadSizeLimit limit(downloader, release.Length);
    downloader.Download(synchronizer.PublishedURL(release.Path), stagedPath);
  } catch (const Exception& error) {
    folder.TryDelete(staged, code);
    Log("Autoatualização: o pacote não pôde ser baixado: " + ErrorLogText(error));
    return false;
  }
  bool refuse = false;
  std::string packageKey;
  const std::string fault = CheckPackage(stagedPath, release, refuse, packageKey);
  if (!fault.empty()) {
    folder.TryDelete(staged, code);
    Log("Autoatualização recusada: " + fault);
    // Only failures beyond length and digest remember the build as refused.
    if (refuse) Refuse(release.Build);
    return false;
  }
  HaltHereForTesting("selfupdate-staged");

  // Written before any rename, so the started build finds itself as Trying. A failed write leaves
  // the executable untouched.
  TLauncherSwapState state = ReadLauncherSwapState(appDir_);
  state.Trying = release.Build;
  state.Confirmed = false;
  // The publication was signed by this launcher's key (the list's, which is
  // the own one or the one that vouched for this launcher in turn).
  const std::string signer =
      synchronizer.ListSignedByOwnKey() ? configuration_.UpdatePublicKey : synchronizer.TransitionPublicKey;
  // The signer is recorded only when the package carries another key. E.g. a list signed by own
  // key A and a package with key B record A; a package with key A records "".
  state.VouchingKey = packageKey != signer ? signer : std::string();
  if (packageKey != configuration_.UpdatePublicKey)
    Log("Autoatualização: a compilação " + BuildVersionText(release.Build) +
        " traz outra chave do publicador (UpdatePublicKey)");
  if (!WriteLauncherSwapState(appDir_, state)) {
    folder.TryDelete(staged, code);
    Log("Autoatualização não tentada: o estado do usuário não pôde ser gravado");
    return false;
  }
  // Back to back, nothing between: the one moment no executable stands at the name.
  folder.MoveReplacing(name_, folder, aside);
  try {
    folder.MoveReplacing(staged, folder, name_);
  } catch (...) {
    folder.MoveReplacing(aside, folder, name_);
    throw;
  }
  HaltHereForTesting("selfupdate-swapped");
  Log("Autoatualização: compilação " + BuildVersionText(release.Build) + " no lugar; iniciando-a");

  const std::string executable = JoinPath(folder_, name_);
  std::unique_ptr<TChildProcess> child;
  bool confirmed = false;
  std::string why;
  try {
    child = TChildProcess::Start(executable, ProcessArguments(), TChildOutput::Inherit);
    HaltHereForTesting("selfupdate-started");
    // Confirmation is checked before Ended, so a child that confirmed and then exited still counts
    // as confirmed.
    for (unsigned waited = 0;; waited += kPollMs) {
      const TLauncherSwapState now = ReadLauncherSwapState(appDir_);
      if (now.Trying && *now.Trying == release.Build && now.Confirmed) {
        confirmed = true;
        break;
      }
      if (child->Ended()) {
        why = "terminou com código " + std::to_string(child->Wait()) + " sem confirmar";
        break;
      }
      // After about ConfirmWaitMs of polls the child is ended, and waited for so it no longer
      // holds the file.
      if (waited >= ConfirmWaitMs) {
        why = "não confirmou em " + std::to_string(ConfirmWaitMs / 1000) + " s";
        KillProcess(child->Id());
        child->Wait();
        break;
      }
      SleepMs(kPollMs);
    }
  } catch (const Exception& error) {
    // Any Exception from starting or waiting lands here; `why` then carries it into the log.
    why = "não pôde ser iniciada: " + ErrorLogText(error);
  }
  if (confirmed) {
    Log("Autoatualização: a compilação " + BuildVersionText(release.Build) + " confirmou; ela segue com o início");
    return true;
  }
  // The unconfirmed build is kept under the failed suffix, and the original is renamed back to the
  // executable's name.
  folder.MoveReplacing(name_, folder, name_ + kFailedSuffix);
  folder.MoveReplacing(aside, folder, name_);
  // Refuse also clears Trying, so the restored launcher does not read the state as its own swap.
  Refuse(release.Build);
  Log("Autoatualização desfeita: a compilação " + BuildVersionText(release.Build) + " " + why + "; a compilação " +
      BuildVersionText(RunningLauncherBuild()) + " voltou ao lugar e não tentará a " + BuildVersionText(release.Build) +
      " de novo");
  return false;
}

}  // namespace kiv
