#pragma once
// The launcher takes a newer build of itself (update/launcherrelease.h).
//
// At a start, after the client's folder was brought in step, when the signed
// publication names a newer build for this program:
//  1. the package is downloaded next to the running executable
//     (<name>.kivnew), bounded by its published length, and checked: length
//     and SHA-256 as published; its embedded configuration is this program's
//     (same ProgramName, Publisher and BaseURL) and has an UpdatePublicKey
//     (which may differ: that is how the publisher's key changes); its
//     version resource says the published build; and, when the running
//     launcher carries an Authenticode signature, it carries a valid one by
//     the same certificate;
//  2. the swap: the running executable is renamed aside (<name>.kivold;
//     Windows lets a running image be renamed) and the new one renamed into
//     its place, in one folder, back to back; then it is started with this
//     process's arguments;
//  3. this process waits (ConfirmWaitMs at most) for the new one to record in
//     the user's state (update/launcherswapstate.h) that it reached its update
//     loop. If it ends first, or the time passes (it is then ended), the old
//     executable is put back, the build is remembered as refused (never tried
//     again until a newer one is published) and this start goes on as
//     before. A package that fails a check of step 1 other than its length
//     or digest (which a broken cache may cause) is refused the same way.
// Only a build above the running one and above the last refused one is ever
// taken, so a publication that lies about its build cannot make it loop.
// The old executable is removed at the next start (it still runs meanwhile).
//
// A new build that carries another UpdatePublicKey is how the publisher's
// key changes: it is taken under a publication signed by the current key,
// which the swap remembers in the user's state as the vouching key; the new
// launcher takes lists signed by that key too (TransitionKey) until it has
// taken one signed by its own, then forgets it.
//
// Not tried, with the reason in the log: a launcher without UpdatePublicKey
// (nothing unsigned ever replaces the executable), a user without a state
// folder of his own, a launcher folder this process cannot write (an
// installation for all users run by a user: "a newer launcher is available";
// the setup's /S route upgrades it).

#include <string>

#include "core/launcherconfiguration.h"
#include "core/logfile.h"
#include "update/filesynchronizer.h"

namespace kiv {

class TLauncherSelfUpdate {
 public:
  // Everything is borrowed and must outlive the object. `launcherDir` is the
  // installed launcher's folder (the executable is LauncherExecutablePath in
  // it), `appDir` the client folder (whose user state holds the swap's).
  TLauncherSelfUpdate(const TLauncherConfiguration& configuration, const std::string& launcherDir,
                      const std::string& appDir, TLogFile* log);

  // At the start of the update loop: when this launcher is the build a swap
  // tried, records that it runs (true: this start confirmed it); removes what
  // an earlier swap left. Never raises.
  bool ConfirmStart();

  // After the client's folder is in step (the synchroniser of that update):
  // true when a newer launcher was started and confirmed it runs; this
  // process then ends without starting the client. Never raises.
  bool Run(TFileSinchronizer& synchronizer);

  // After ConfirmStart: the key that vouched for this launcher while it has
  // taken no list signed by its own (TFileSinchronizer::TransitionPublicKey); "" otherwise.
  const std::string& TransitionKey() const noexcept { return transitionKey_; }

  unsigned ConfirmWaitMs = 60000;

 private:
  void Log(const std::string& line) const;
  bool TryRelease(TFileSinchronizer& synchronizer, const TLauncherRelease& release);
  // The check of step 1 that failed, or "" (`refuse`: remember the build).
  std::string CheckPackage(const std::string& path, const TLauncherRelease& release, bool& refuse,
                           std::string& packageKey) const;
  void Refuse(const TBuildVersion& build);

  const TLauncherConfiguration& configuration_;
  std::string folder_;  // the folder holding the executable
  std::string name_;    // the executable's file name
  std::string appDir_;
  TLogFile* log_;
  std::string transitionKey_;
};

}  // namespace kiv
