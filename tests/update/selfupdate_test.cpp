// The launcher's self-update up to the swap, against the real nginx: a
// launcher published with a signed release (the publish tool's library),
// found through the list's signature, fetched and checked. What the swap
// itself does to a running executable is the end-to-end suite's (the real
// Windows executable under Wine).
#include "update/selfupdate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/buildversion.h"
#include "core/logfile.h"
#include "core/minisign.h"
#include "core/peimagefixture.h"
#include "launcherpublisher.h"
#include "listsigner.h"
#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "publisher.h"
#include "servedsync.h"
#include "support/testsupport.h"
#include "update/backgroundupdate.h"
#include "update/launcherrelease.h"
#include "update/launcherswapstate.h"
#include "update/listsignature.h"
#include "update/stagedrelease.h"
#include "zipwriter.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;
using testsupport::WriteFile;

// Raises only the patch number, so Next(running) and Next(running, 2) are one and two steps above
// the running build; a patch of 4 gives 5 and 6.
TBuildVersion Next(TBuildVersion build, int steps = 1) {
  build.Patch += static_cast<std::uint32_t>(steps);
  return build;
}

class SelfUpdateTest : public ServedSyncTest {
 protected:
  SelfUpdateTest() : ServedSyncTest("selfupdate") {}
  // Each test gets a fresh minisign key pair in its temporary folder; the synchroniser and the
  // launcher configuration both take its public line, so publications signed with secretPath are
  // accepted.
  void SetUp() override {
    ServedSyncTest::SetUp();
    // A fatal failure in the base SetUp stops here, before keys, launcher folder or served files
    // are made.
    if (HasFatalFailure()) return;
    const std::string keys = JoinPath(local.Utf8(), "keys");
    fs::create_directories(Utf8Path(keys));
    secretPath = JoinPath(keys, "kiv.key");
    publicLine = GenerateMinisignKeyPair(secretPath, JoinPath(keys, "kiv.pub"), "", TKeyDerivation{524288, 16777216});
    sync.UpdatePublicKey = publicLine;
    // The running build is the reference every case counts newer, equal and lower builds from.
    running = RunningLauncherBuild();
    launcherDir = JoinPath(local.Utf8(), "launcher");
    WriteFile(launcherDir, "kiv-launcher.exe", "the running launcher");
    configuration.ProgramName = "KIV Teste";
    configuration.Publisher = "Talvor";
    configuration.BaseURL = baseURL;
    configuration.LauncherExecutablePath = "kiv-launcher.exe";
    configuration.UpdatePublicKey = publicLine;
    // a.txt gives every publication at least one client file for SHA1SUMS to list.
    WriteFile(serverDir, "a.txt", "alpha");
  }

  // Builds launcher.conf with CRLF lines; an empty key leaves the UpdatePublicKey line out
  // entirely, which the missing-key cases rely on.
  std::string Conf(const std::string& programName, const std::string& key) const {
    return "ProgramName=" + programName + "\r\nPublisher=Talvor\r\nBaseURL=" + baseURL +
           "\r\nLauncherExecutablePath=kiv-launcher.exe\r\nAppExecutablePath=kiv-cliente.exe\r\n"
           "DefaultLauncherInstallDir=C:\\KIV\r\nDefaultAppInstallDir=app\r\n" +
           (key.empty() ? "" : "UpdatePublicKey=" + key + "\r\n");
  }
  // A package as kivpack makes it: an executable (here only its headers and
  // version resource) with the configuration appended.
  std::string Package(const TBuildVersion& build, const std::string& programName = "KIV Teste",
                      const std::string& key = "-") const {
    // "-" stands for the test's own public key because "" already means a package without any key.
    return fixture::ImageOfBuild(build) +
           BuildZipArchive({{"launcher.conf", Conf(programName, key == "-" ? publicLine : key)}});
  }
  // Every package goes to the same kiv-setup.exe path, so each publication reads the bytes written
  // last.
  std::string PackagePath(const std::string& bytes) {
    const std::string path = JoinPath(local.Utf8(), "kiv-setup.exe");
    WriteFile(Utf8Path(path), bytes);
    return path;
  }
  // Publishes serverDir signed with the test key under release number `release`, 7 unless given;
  // tests republish with 8 to follow an earlier release.
  void PublishWithLauncher(const std::string& packageBytes, std::uint64_t release = 7) {
    TPublishOptions options;
    options.ReleaseDir = serverDir;
    options.SignKeyPath = secretPath;
    options.Release = release;
    options.LauncherPackage = PackagePath(packageBytes);
    Publish(options);
  }
  // Publishes `packageBytes` as build `claimed` with the SHA-256 `digest`
  // ("" for its own), all signed as the publication would sign it: what a
  // publisher (or a stolen key) could put on the server, lies included.
  void PublishLauncherByHand(const std::string& packageBytes, const TBuildVersion& claimed,
                             const std::string& digest = "") {
    // An honest publication of the claimed build comes first so SHA1SUMS and all other published
    // files exist; then the package, its description and both signatures are overwritten with what
    // the case wants served.
    PublishWithLauncher(Package(claimed));
    WriteFile(serverDir, "kivlauncher/kiv-setup.exe", packageBytes);
    TLauncherRelease release{claimed, digest, static_cast<std::int64_t>(packageBytes.size()),
                             "kivlauncher/kiv-setup.exe"};
    // An empty digest means the true SHA-256 of the bytes written, so only a case passing its own
    // digest lies about it.
    if (release.SHA256.empty()) release.SHA256 = FileSHA256(JoinPath(serverDir, "kivlauncher/kiv-setup.exe"));
    WriteFile(serverDir, kLauncherReleaseName, FormatLauncherRelease(release));
    TMinisignSecretKey key;
    ReadMinisignSecretKey(secretPath, nullptr, key);
    // Both the description and SHA1SUMS are re-signed with the claimed build in their trusted
    // comment, the place the client reads the launcher's build from.
    const std::string comment = kLauncherBuildCommentKey + BuildVersionText(claimed);
    for (const char* name : {kLauncherReleaseName, "SHA1SUMS"}) {
      const std::string signature = SignFileMinisign(JoinPath(serverDir, name), name, key, 7, 1, comment);
      WriteFile(serverDir, std::string(name) + ".minisig", signature);
    }
  }
  // Every synchronisation keeps local files matching "*.log" and uses the same base URL, local
  // folder and proxy.
  void Synchronize() { sync.Synchronize(baseURL, {"*.log"}, localDir, proxy, ""); }
  std::string LogPath() const { return JoinPath(local.Utf8(), "updates.log"); }
  // A new TLauncherSelfUpdate per call over the same folders, so what a second call knows of the
  // first comes only from the files the first left.
  bool RunSelfUpdate() {
    TLogFile log(LogPath());
    TLauncherSelfUpdate selfUpdate(configuration, launcherDir, localDir, &log);
    return selfUpdate.Run(sync);
  }
  // An absent log reads as "", so the find() checks simply see nothing logged.
  std::string Log() const { return FileExists(LogPath()) ? ReadFile(Utf8Path(LogPath())) : std::string(); }

  std::string secretPath, publicLine, launcherDir;
  TBuildVersion running;
  TLauncherConfiguration configuration;
};

TEST_F(SelfUpdateTest, PublisherPutsTheLauncherBesideTheListAndNamesItsBuildInTheListSignature) {
  const TBuildVersion newer = Next(running);
  const std::string package = Package(newer);
  PublishWithLauncher(package);
  EXPECT_EQ(ReadFile(serverDir, "kivlauncher/kiv-setup.exe"), package);
  // The description parsed back from the served text must give the package's build, length, path
  // and SHA-256 as written.
  const std::optional<TLauncherRelease> release = ReadLauncherReleaseText(ReadFile(serverDir, kLauncherReleaseName));
  ASSERT_TRUE(release.has_value());
  EXPECT_EQ(release->Build, newer);
  EXPECT_EQ(release->Length, static_cast<std::int64_t>(package.size()));
  EXPECT_EQ(release->Path, "kivlauncher/kiv-setup.exe");
  EXPECT_EQ(release->SHA256, FileSHA256(JoinPath(serverDir, "kivlauncher/kiv-setup.exe")));
  // The package is the publication's, never a client file.
  EXPECT_EQ(ReadFile(serverDir, "SHA1SUMS").find("kivlauncher"), std::string::npos);
  const TMinisignPublicKey key = ParseMinisignPublicKey(publicLine);
  std::string comment;
  // 7 is the release number PublishWithLauncher passed; the trusted comment returned through
  // `comment` carries the launcher's build.
  EXPECT_EQ(
      VerifyListSignature(ReadFile(serverDir, "SHA1SUMS"), ReadFile(serverDir, "SHA1SUMS.minisig"), key, &comment), 7u);
  EXPECT_EQ(LauncherBuildOfTrustedComment(comment), newer);
  EXPECT_EQ(VerifyListSignature(ReadFile(serverDir, kLauncherReleaseName),
                                ReadFile(serverDir, kLauncherReleaseSignatureName), key),
            7u);

  // The next publication without a launcher takes its description away.
  TPublishOptions plain;
  // A publication without a launcher removes the description and its signature, so clients stop
  // being offered the earlier package.
  plain.ReleaseDir = serverDir;
  plain.SignKeyPath = secretPath;
  Publish(plain);
  EXPECT_FALSE(FileExists(JoinPath(serverDir, kLauncherReleaseName)));
  EXPECT_FALSE(FileExists(JoinPath(serverDir, kLauncherReleaseSignatureName)));
}

// Each case must throw EPublishError whose message holds the expected fragment, and must leave no
// launcher description behind.
TEST_F(SelfUpdateTest, PublisherRefusesAPackageThatWouldNotStartOrNotUpdate) {
  struct TCase {
    const char* label;
    std::string package;
    bool sign;
    const char* expected;
  };
  const TCase cases[] = {
      {"no signing key", Package(running), false, "--launcher precisa de --sign"},
      {"no version resource", "MZ" + BuildZipArchive({{"launcher.conf", Conf("KIV Teste", publicLine)}}), true,
       "recurso de versão"},
      {"no configuration", fixture::ImageOfBuild(running), true, "a configuração embutida não permite iniciar"},
      {"no UpdatePublicKey", Package(running, "KIV Teste", ""), true, "não tem UpdatePublicKey"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    TPublishOptions options;
    options.ReleaseDir = serverDir;
    if (c.sign) options.SignKeyPath = secretPath;
    options.LauncherPackage = PackagePath(c.package);
    try {
      Publish(options);
      // Reaching this line means Publish accepted a package it should have refused.
      ADD_FAILURE() << "published";
    } catch (const EPublishError& error) {
      EXPECT_NE(error.Message().find(c.expected), std::string::npos) << error.Message();
    }
    EXPECT_FALSE(FileExists(JoinPath(serverDir, kLauncherReleaseName)));
  }
}

TEST_F(SelfUpdateTest, OnlyANewerBuildIsFetchedAndNothingIsAskedOtherwise) {
  PublishWithLauncher(Package(Next(running)));
  Synchronize();
  std::string failure;
  // Without the description on the server any request would fail: an empty
  // failure shows that none was made.
  fs::remove(Utf8Path(JoinPath(serverDir, kLauncherReleaseName)));
  // For own builds at or above the published one NewerLauncher answers nothing and requests
  // nothing, so failure stays empty although the description is gone; for `running`, below it, the
  // request is made and the missing file fills failure.
  for (const TBuildVersion& own : {Next(running), Next(running, 2)}) {
    EXPECT_FALSE(sync.NewerLauncher(own, failure).has_value());
    EXPECT_EQ(failure, "");
  }
  EXPECT_FALSE(sync.NewerLauncher(running, failure).has_value());
  EXPECT_NE(failure, "");

  // Release 8 brings the description back, and the running build is offered the published one.
  PublishWithLauncher(Package(Next(running)), 8);
  Synchronize();
  const std::optional<TLauncherRelease> release = sync.NewerLauncher(running, failure);
  ASSERT_TRUE(release.has_value()) << failure;
  EXPECT_EQ(release->Build, Next(running));
}

TEST_F(SelfUpdateTest, RefusedPackagesLeaveTheRunningLauncherAndAreNotTriedAgain) {
  const TBuildVersion newer = Next(running);
  struct TCase {
    const char* label;
    std::string package;
    TBuildVersion claimed;
    std::string digest;
    std::string expected;
    bool triedAgain;
  };
  const TCase cases[] = {
      {"digest differs", Package(newer), newer, std::string(64, 'a'), "SHA-256 do pacote", true},
      {"another program", Package(newer, "Outro Programa"), newer, "", "o pacote é de outro programa", false},
      {"metadata claims another build", Package(Next(running, 2)), newer, "",
       "o recurso de versão do pacote diz " + BuildVersionText(Next(running, 2)) + ", publicada a " +
           BuildVersionText(newer),
       false},
      {"no key in the package", Package(newer, "KIV Teste", ""), newer, "", "o pacote não tem UpdatePublicKey", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Local folder, log and swap state are cleared per case, so one case's refusal record cannot
    // answer for the next.
    fs::remove_all(Utf8Path(localDir));
    fs::remove(Utf8Path(LogPath()));
    fs::remove(Utf8Path(JoinPath(UserStateFolder(localDir), kLauncherSwapStateName)));
    PublishLauncherByHand(c.package, c.claimed, c.digest);
    Synchronize();
    EXPECT_FALSE(RunSelfUpdate());
    EXPECT_NE(Log().find("Autoatualização recusada: " + c.expected), std::string::npos) << Log();
    // The running executable keeps its bytes and no downloaded or temporary file is left in the
    // launcher folder.
    EXPECT_EQ(ReadFile(launcherDir, "kiv-launcher.exe"), "the running launcher");
    EXPECT_EQ(ListFilesRecursive(launcherDir), std::vector<std::string>{"kiv-launcher.exe"});
    // A package that is not what its publication says is not fetched again;
    // one damaged on the way (a cache) may be, at the next start.
    EXPECT_FALSE(RunSelfUpdate());
    // Only the digest mismatch may be fetched again, so only then must the second run's log lack
    // "já foi recusada".
    EXPECT_EQ(Log().find("já foi recusada") == std::string::npos, c.triedAgain) << Log();
  }
}

TEST_F(SelfUpdateTest, NoLowerBuildAndNothingWithoutThePublishersKey) {
  struct TCase {
    const char* label;
    bool key;
    TBuildVersion published;
    const char* expected;
  };
  const TCase cases[] = {
      {"the same build", true, running, ""},
      {"a lower build", true, TBuildVersion{0, 0, 1}, ""},
      {"a package without the key never replaces itself", false, Next(running),
       "Autoatualização desligada: sem UpdatePublicKey"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(Utf8Path(LogPath()));
    // Here the package honestly carries the build it is published as, so only the build comparison
    // or the missing key can stop it.
    PublishLauncherByHand(Package(c.published), c.published);
    Synchronize();
    // Only the self-update configuration loses the key; the synchroniser keeps it, so the list
    // itself is still accepted.
    configuration.UpdatePublicKey = c.key ? publicLine : "";
    EXPECT_FALSE(RunSelfUpdate());
    // No case may log the line naming a published build, which would mean an update was taken up.
    EXPECT_EQ(Log().find("publicada a compilação"), std::string::npos) << Log();
    if (*c.expected != '\0') {
      EXPECT_NE(Log().find(c.expected), std::string::npos) << Log();
    }
    EXPECT_EQ(ListFilesRecursive(launcherDir), std::vector<std::string>{"kiv-launcher.exe"});
  }
}

// Release 7, signed with key A, carries a launcher whose package holds key B; the synchroniser
// then acts as that new launcher with B as its own key.
TEST_F(SelfUpdateTest, ALauncherOfTheNewKeyTakesListsOfTheKeyThatVouchedForItUntilItsOwnSigns) {
  const std::string keys = JoinPath(local.Utf8(), "keys-b");
  fs::create_directories(Utf8Path(keys));
  const std::string secretB = JoinPath(keys, "b.key");
  const std::string publicB =
      GenerateMinisignKeyPair(secretB, JoinPath(keys, "b.pub"), "", TKeyDerivation{524288, 16777216});
  const std::string keyIdB = MinisignKeyIdText(ParseMinisignPublicKey(publicB).KeyId);
  const std::string keyIdA = MinisignKeyIdText(ParseMinisignPublicKey(publicLine).KeyId);
  // The transition release, signed by A.
  PublishWithLauncher(Package(Next(running), "KIV Teste", publicB), 7);
  sync.UpdatePublicKey = publicB;
  struct TCase {
    const char* label;
    std::string transition;
    bool taken;
  };
  const TCase cases[] = {{"a launcher that missed the transition", "", false},
                         {"a launcher the transition vouched for", publicLine, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Without a transition key the A-signed list is refused with EDescriptorDownloadFailed naming
    // both key ids; with A as the transition key it is taken, and ListSignedByOwnKey stays false
    // because A signed it.
    sync.TransitionPublicKey = c.transition;
    try {
      Synchronize();
      EXPECT_TRUE(c.taken);
      EXPECT_FALSE(sync.ListSignedByOwnKey());
    } catch (const EDescriptorDownloadFailed& error) {
      EXPECT_FALSE(c.taken);
      // The refusal names the key that signed and the one expected.
      EXPECT_NE(error.Message().find("assinada com a chave " + keyIdA + ", esperada a chave " + keyIdB),
                std::string::npos)
          << error.Message();
    }
  }
  // The switch: lists signed by B, and the launcher then knows its own key signs.
  TPublishOptions options;
  options.ReleaseDir = serverDir;
  options.SignKeyPath = secretB;
  // Release 8 signed with B follows release 7; after it the list is signed by the launcher's own
  // key.
  options.Release = 8;
  Publish(options);
  Synchronize();
  EXPECT_TRUE(sync.ListSignedByOwnKey());
}

TEST_F(SelfUpdateTest, TheBackgroundCheckTakesListsOfTheKeyThatVouchedForTheLauncherAsTheForegroundDoes) {
  const std::string keys = JoinPath(local.Utf8(), "keys-b");
  fs::create_directories(Utf8Path(keys));
  const std::string publicB = GenerateMinisignKeyPair(JoinPath(keys, "b.key"), JoinPath(keys, "b.pub"), "",
                                                      TKeyDerivation{524288, 16777216});
  // The transition release, signed by the key before B.
  PublishWithLauncher(Package(Next(running), "KIV Teste", publicB), 7);
  struct TCase {
    const char* label;
    std::string transition;
    bool staged;
  };
  const TCase cases[] = {{"a launcher that missed the transition", "", false},
                         {"a launcher the transition vouched for", publicLine, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The staged release and the log are cleared per case, so the first case's outcome cannot make
    // the second pass.
    ForgetStagedRelease(localDir);
    fs::remove(Utf8Path(LogPath()));
    TBackgroundSettings settings;
    settings.BaseURL = baseURL;
    settings.LocalDir = localDir;
    settings.UpdatePublicKey = publicB;
    settings.TransitionPublicKey = c.transition;
    settings.Interval = std::chrono::hours(1);
    TLogFile log(LogPath());
    TBackgroundUpdate background(settings, &log);
    // Metered answers false, so the background check does not see a metered connection.
    background.Metered = [] { return false; };
    background.Start();
    // The check's outcome is in the log, the first line of an ending check.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Polls the log every 20 ms, for up to a minute, for the success or the failure line, and
    // stops the background check before its staged state is read.
    while (Log().find("Nova versão baixada") == std::string::npos &&
           Log().find("Verificação em segundo plano falhou") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    background.Stop();
    TStagedRelease staged;
    // A complete staged release must exist only when the transition key vouched for the A-signed
    // list.
    EXPECT_EQ(ReadStagedRelease(localDir, staged) && staged.Complete, c.staged) << Log();
  }
}

TEST_F(SelfUpdateTest, TheNewLauncherConfirmsOnceAndTheOldExecutableGoesOnlyAtALaterStart) {
  // The .kivold file stands for the old executable put aside during the swap, and the swap state
  // says `running` is the build being tried and which key vouched for it.
  WriteFile(launcherDir, "kiv-launcher.exe.kivold", "the launcher put aside, still running");
  TLauncherSwapState state;
  state.Trying = running;
  state.VouchingKey = "RWQ the key that signed the transition";
  ASSERT_TRUE(WriteLauncherSwapState(localDir, state));
  TLogFile log(LogPath());
  {
    TLauncherSelfUpdate first(configuration, launcherDir, localDir, &log);
    // The first start confirms and reports the vouching key as its transition key, but must keep
    // .kivold, which the old process is still waiting on.
    EXPECT_TRUE(first.ConfirmStart());
    // The old process waits on this confirmation and would put itself back from its name.
    EXPECT_TRUE(FileExists(JoinPath(launcherDir, "kiv-launcher.exe.kivold")));
    EXPECT_EQ(first.TransitionKey(), state.VouchingKey);
  }
  // The confirmation is kept in the swap state: Confirmed is set and the build tried stays
  // `running`.
  const TLauncherSwapState kept = ReadLauncherSwapState(localDir);
  EXPECT_TRUE(kept.Confirmed);
  EXPECT_EQ(kept.Trying, running);
  TLauncherSelfUpdate next(configuration, launcherDir, localDir, &log);
  // A later start has nothing left to confirm and returns false; by then .kivold is removed,
  // leaving only the executable.
  EXPECT_FALSE(next.ConfirmStart());
  EXPECT_EQ(ListFilesRecursive(launcherDir), std::vector<std::string>{"kiv-launcher.exe"});
  // Until a list signed by its own key is taken, the vouching key stays.
  EXPECT_EQ(next.TransitionKey(), state.VouchingKey);
}

}  // namespace
}  // namespace kiv
