// A release staged ahead while the client runs (TFileSinchronizer::StageOnly,
// update/stagedrelease.h), against the test nginx: the client folder is left
// alone, and the next synchronisation places what was staged, checked again,
// without fetching it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "platform/childprocess.h"
#include "platform/fileidentity.h"
#include "platform/folderlock.h"
#include "platform/folderpermission.h"
#include "platform/folderwriters.h"
#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "platform/processlist.h"
#include "platform/sha1.h"
#include "publisher.h"
#include "servedsync.h"
#include "core/logfile.h"
#include "update/backgroundupdate.h"
#include "update/digestcache.h"
#include "update/listcopy.h"
#include "update/partialdownloads.h"
#include "update/stagedrelease.h"
#include "update/staging.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;
using TOutcome = TFileSinchronizer::TStageOutcome;

// Every file of a folder but the staging folder, with its content.
using TSnapshot = std::map<std::string, std::string>;

class StagedAheadTest : public ServedSyncTest {
 protected:
  StagedAheadTest() : ServedSyncTest("stagedahead") {}

  void Publish() {
    TPublishOptions options;
    options.ReleaseDir = serverDir;
    kiv::Publish(options);
  }

  // Publishes the files of `release` (nullptr content: the file goes).
  void Release(const std::map<std::string, const char*>& files) {
    for (const auto& [name, content] : files) {
      if (content == nullptr)
        fs::remove(Utf8Path(JoinPath(serverDir, name)));
      else
        WriteFile(serverDir, name, content);
    }
    Publish();
  }

  TSnapshot Snapshot() const {
    TSnapshot files;
    for (const TFolderEntry& entry : ListEntriesRecursive(localDir))
      if (entry.Kind == TPathKind::File && entry.Name.rfind(TStaging::kFolderName, 0) != 0)
        files[entry.Name] = ReadFile(localDir, entry.Name);
    return files;
  }

  TOutcome StageAhead() {
    TFileSinchronizer ahead;
    ahead.StageOnly = true;
    ahead.Transfers = 1;
    ahead.Synchronize(baseURL, {}, localDir, proxy, "");
    return ahead.StageOutcome();
  }

  bool StagedWhole() const {
    TStagedRelease staged;
    return ReadStagedRelease(localDir, staged) && staged.Complete;
  }

  // v1 in place, v2 published.
  void InPlaceThenPublished() {
    Release({{"app/a.txt", "one"}, {"app/b.txt", "bee"}, {"data/c.txt", "sea"}});
    ASSERT_NO_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""));
    Release({{"app/a.txt", "two"}, {"data/c.txt", nullptr}, {"data/d.txt", "dee"}});
  }
};

TEST_F(StagedAheadTest, StagingAheadChangesNoClientFileAndThePlacementFetchesNothing) {
  InPlaceThenPublished();
  const TSnapshot before = Snapshot();
  const std::string userList = ReadFile(UserListCopyPath(localDir));

  EXPECT_EQ(StageAhead(), TOutcome::Staged);
  EXPECT_EQ(Snapshot(), before) << "the client folder, file by file, SHA1SUMS included";
  EXPECT_EQ(ReadFile(UserListCopyPath(localDir)), userList) << "the user's list is still that of the release in place";
  EXPECT_TRUE(StagedWhole());
  EXPECT_EQ(StageAhead(), TOutcome::AlreadyStaged);

  ASSERT_NO_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""));
  EXPECT_EQ(sync.BytesDownloaded(), 0) << "placed from the staging, not fetched again";
  EXPECT_EQ(ReadFile(localDir, "app/a.txt"), "two");
  EXPECT_EQ(ReadFile(localDir, "data/d.txt"), "dee");
  EXPECT_FALSE(fs::exists(Utf8Path(JoinPath(localDir, "data/c.txt"))));
  EXPECT_EQ(ReadFile(localDir, "SHA1SUMS"), ReadFile(serverDir, "SHA1SUMS"));
  EXPECT_FALSE(fs::exists(Utf8Path(JoinPath(localDir, TStaging::kFolderName))));
  EXPECT_FALSE(StagedWhole()) << "the record goes with the placement";
}

// What was staged ahead is not read again at the start after its
// placement: the client folder's digest cache vouches for every placed file
// by the facts that start's comparison reads. Not where other users may
// write the folder: there a writer could change a file and put its time
// back before the placement, and only the change stamp, which the
// placement's renames move, would tell; those are hashed once.
TEST_F(StagedAheadTest, PlacedFilesAreNotReadAgainAtTheNextStartUnlessOthersMayWrite) {
  for (const bool opened : {false, true}) {
    SCOPED_TRACE(opened ? "folder opened to all users" : "folder of the user's own");
    fs::remove_all(Utf8Path(localDir));
    fs::remove_all(Utf8Path(JoinPath(local.Utf8(), "userstate")));
    fs::remove_all(Utf8Path(serverDir));
    fs::create_directories(Utf8Path(serverDir));
    InPlaceThenPublished();
    if (opened) GrantFolderPermissions(localDir);
    ASSERT_EQ(StageAhead(), TOutcome::Staged);
    ASSERT_NO_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""));
    ASSERT_EQ(ReadFile(localDir, "app/a.txt"), "two");

    TDigestCache cache;
    cache.Load(TDigestCache::FileFor(localDir));
    const bool stampRequired = OtherUsersMayWrite(localDir);
    ASSERT_EQ(stampRequired, opened);
    for (const char* name : {"app/a.txt", "data/d.txt"}) {
      TFileFacts facts;
      for (const TFolderEntry& entry : ListEntriesRecursive(localDir, TListing::Facts))
        if (entry.Name == name) facts = entry.Facts;
      if (stampRequired && !ListingsCarryChangeStamps())
        ReadChangeStamp(JoinPath(localDir, name), facts.ChangeStamp);
      TSHA1Digest digest{};
      const bool vouched = cache.Lookup(name, facts, digest, stampRequired);
      EXPECT_EQ(vouched, !opened) << name;
      if (vouched) {
        EXPECT_EQ(digest, SHA1OfBuffer(ReadFile(localDir, name))) << name;
      }
    }
  }
}

TEST_F(StagedAheadTest, WithTheReleaseInPlaceNothingIsStaged) {
  Release({{"app/a.txt", "one"}});
  ASSERT_NO_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""));
  EXPECT_EQ(StageAhead(), TOutcome::InStep);
  EXPECT_FALSE(fs::exists(Utf8Path(JoinPath(localDir, TStaging::kFolderName))));
  TStagedRelease staged;
  EXPECT_FALSE(ReadStagedRelease(localDir, staged));
}

// The update before the client has let the folder's lock go, but the client,
// started at that moment, still holds its copy of it until it runs (a new
// process has its parent's open files until its exec). Seen on a loaded
// machine: the check beside the client's start was put off for an interval.
TEST_F(StagedAheadTest, ALockHeldForAMomentDoesNotPutTheStagingOff) {
  InPlaceThenPublished();
  std::unique_ptr<TFolderLock> held = TFolderLock::TryAcquire(JoinPath(localDir, ".kivlock"));
  ASSERT_TRUE(held);
  std::thread letGo([&held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    held.reset();
  });
  const TOutcome outcome = StageAhead();
  letGo.join();
  EXPECT_EQ(outcome, TOutcome::Staged);
}

TEST_F(StagedAheadTest, ANewerListKeepsWhatStillMatches) {
  const std::string kept = testsupport::Noise(700 * 1024, 1);
  const std::string replaced = testsupport::Noise(500 * 1024, 2);
  const std::string newest = testsupport::Noise(300 * 1024, 3);
  Release({{"app/a.txt", "one"}});
  ASSERT_NO_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""));
  WriteFile(serverDir, "app/kept.bin", kept);
  WriteFile(serverDir, "app/changed.bin", replaced);
  Publish();
  ASSERT_EQ(StageAhead(), TOutcome::Staged);
  // Published again while (or after) the client ran: one staged file is no longer listed as it was.
  WriteFile(serverDir, "app/changed.bin", newest);
  Publish();

  ASSERT_NO_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""));
  EXPECT_EQ(sync.BytesDownloaded(), static_cast<std::int64_t>(newest.size())) << "only the changed file came";
  EXPECT_TRUE(ReadFile(localDir, "app/kept.bin") == kept);
  EXPECT_TRUE(ReadFile(localDir, "app/changed.bin") == newest);
}

TEST_F(StagedAheadTest, StagedFilesAreCheckedNotBelieved) {
  InPlaceThenPublished();
  ASSERT_EQ(StageAhead(), TOutcome::Staged);
  // Another user of a shared folder rewrites what was staged, and adds a file the list does not name.
  const std::string staged = JoinPath(localDir, TStaging::RelativeOf(""));
  WriteFile(staged, "app/a.txt", "forged");
  WriteFile(staged, "app/planted.exe", "planted");

  ASSERT_NO_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""));
  EXPECT_EQ(ReadFile(localDir, "app/a.txt"), "two");
  EXPECT_EQ(sync.BytesDownloaded(), 3) << "the forged file was fetched again, nothing else";
  EXPECT_FALSE(fs::exists(Utf8Path(JoinPath(localDir, "app/planted.exe"))));
}

TEST_F(StagedAheadTest, OfflineOnlyAReleaseStagedWholeIsPlaced) {
  struct Case {
    const char* name;
    bool whole;
  };
  for (const Case& c : {Case{"staged whole", true}, Case{"staging cut short", false}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Utf8Path(serverDir));
    fs::remove_all(Utf8Path(localDir));
    fs::remove_all(Utf8Path(JoinPath(local.Utf8(), "userstate")));
    InPlaceThenPublished();
    // Listed but gone from the server: the staging stops at it.
    if (!c.whole) fs::remove(Utf8Path(JoinPath(serverDir, "data/d.txt")));
    if (c.whole)
      ASSERT_EQ(StageAhead(), TOutcome::Staged);
    else
      EXPECT_ANY_THROW(StageAhead());
    const TSnapshot before = Snapshot();

    TFileSinchronizer offline;
    offline.FileRetryTimeoutMs = 300;
    const std::string nowhere = "http://127.0.0.1:1/stagedahead";
    if (c.whole) {
      ASSERT_NO_THROW(offline.Synchronize(nowhere, {}, localDir, proxy, ""));
      EXPECT_EQ(ReadFile(localDir, "app/a.txt"), "two");
      EXPECT_EQ(ReadFile(localDir, "data/d.txt"), "dee");
      EXPECT_EQ(ReadFile(localDir, "SHA1SUMS"), ReadFile(serverDir, "SHA1SUMS"));
      EXPECT_EQ(ReadFile(UserListCopyPath(localDir)), ReadFile(serverDir, "SHA1SUMS"));
    } else {
      EXPECT_THROW(offline.Synchronize(nowhere, {}, localDir, proxy, ""), EDescriptorDownloadFailed);
      EXPECT_EQ(Snapshot(), before);
    }
  }
}

TEST_F(StagedAheadTest, AStagingKilledMidwayNeverPlacesAPartOfTheRelease) {
  constexpr std::size_t kSize = 6 * 1024 * 1024;
  const std::string large = testsupport::Noise(kSize, 7);
  Release({{"app/a.txt", "one"}});
  ASSERT_NO_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""));
  const TSnapshot before = Snapshot();
  WriteFile(serverDir, "app/large.bin", large);
  Release({{"app/a.txt", "two"}});
  const std::string partial = JoinPath(JoinPath(localDir, TStaging::PartialRelative()),
                                       SHA1ToHex(SHA1OfBuffer(large)) + TPartialDownloads::kSuffix);

  // Killed from outside once the large file is half staged; slow enough to be caught there.
  auto child = TChildProcess::Start(testsupport::SyncHelperPath(),
                                    {baseURL, localDir, "--stage-only", "--rate=2000000",
                                     "--state=" + JoinPath(local.Utf8(), "userstate")},
                                    TChildOutput::Discard);
  std::uintmax_t seen = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (seen < kSize / 2 && std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    const auto now = fs::file_size(Utf8Path(partial), error);
    if (!error) seen = now;
    if (seen < kSize / 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  KillProcess(child->Id());
  // The status of a killed process tells nothing here: Windows gives it the
  // code the killer chose. What shows the cut is the record.
  child->Wait();
  ASSERT_FALSE(StagedWhole()) << "the staging ended before it was killed";
  EXPECT_EQ(Snapshot(), before) << "nothing of the new release is in place";

  // The next start: the release placed whole.
  ASSERT_NO_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""));
  EXPECT_EQ(ReadFile(localDir, "app/a.txt"), "two");
  EXPECT_EQ(SHA1OfFile(JoinPath(localDir, "app/large.bin")), SHA1OfBuffer(large));
}

TEST_F(StagedAheadTest, AnUpdateWaitingForTheFolderGetsItFromAStagingUnderWay) {
  // A release that takes the staging, at its rate, far longer than the update below waits.
  const std::string big = testsupport::Noise(std::size_t{2} << 20, 7);
  Release({{"app/a.txt", "one"}});
  ASSERT_NO_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""));
  WriteFile(serverDir, "app/big.bin", big);
  Release({{"app/a.txt", "two"}});

  const std::string logPath = JoinPath(local.Utf8(), "background.log");
  TBackgroundSettings settings;
  settings.BaseURL = baseURL;
  settings.LocalDir = localDir;
  settings.Interval = std::chrono::hours(1);
  settings.MaxBytesPerSecond = 32 * 1024;
  TLogFile log(logPath);
  TBackgroundUpdate background(settings, &log);
  background.Metered = [] { return false; };
  background.Start();
  // Under way once its download is in the staging folder.
  const std::string staging = JoinPath(localDir, TStaging::kFolderName);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while ((!fs::exists(Utf8Path(staging)) || ListEntriesRecursive(staging).empty()) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

  // A second start's update (the client runs, UniqueInstance off): it gets
  // the folder long before the staging could end, and places the release.
  sync.FolderLockWaitMs = 30000;
  EXPECT_NO_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""));
  background.Stop();
  EXPECT_EQ(ReadFile(localDir, "app/a.txt"), "two");
  EXPECT_EQ(ReadFile(localDir, "app/big.bin"), big);
  const std::string logged = fs::exists(Utf8Path(logPath)) ? ReadFile(Utf8Path(logPath)) : std::string();
  EXPECT_NE(logged.find("outro início do lançador precisa da pasta"), std::string::npos) << logged;
}

}  // namespace
}  // namespace kiv
