// All-or-nothing updates against the real nginx: a synchronisation ended at
// random moments (in a process of its own), cut off by the server, fed a list
// that changes under it, a list naming one file twice, and two
// synchronisations of one folder at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "core/resources.h"
#include "platform/childprocess.h"
#include "platform/fileops.h"
#include "platform/fileretry.h"
#include "platform/filewalk.h"
#include "platform/paths.h"
#include "platform/processlist.h"
#include "platform/fspath.h"
#include "platform/sha1.h"
#include "platform/userstate.h"
#include "platform/uniquefile.h"
#include "publisher.h"
#include "servedsync.h"
#include "support/heldfile.h"
#include "support/immutablefile.h"
#include "support/testsupport.h"
#include "update/listcopy.h"
#include "update/placementjournal.h"
#include "update/releaseplacement.h"
#include "update/staging.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

using testsupport::Env;
using testsupport::ReadFile;
using testsupport::WriteFile;

// A URL where nothing answers: the list cannot be had, as when the user's
// network is down and the user goes on without updating.
constexpr char kDeadURL[] = "http://127.0.0.1:9/none";

using testsupport::SyncHelperPath;

// The listed files of a published release, read back from its SHA1SUMS.
TFileHashList ListOf(const std::string& releaseDir) {
  TFileHashList list;
  EXPECT_EQ(ReadFileHashList(JoinPath(releaseDir, "SHA1SUMS"), list).End, THashListEnd::Complete);
  return list;
}

// How many files of `list` the folder holds with their listed digest.
std::size_t Matching(const std::string& folder, const TFileHashList& list) {
  std::size_t count = 0;
  for (const TFileHash& entry : list)
    if (FileExists(JoinPath(folder, entry.FileName)) && SHA1OfFile(JoinPath(folder, entry.FileName)) == entry.Digest)
      ++count;
  return count;
}

void CopyFolder(const std::string& from, const std::string& to) {
  for (const std::string& file : ListFilesRecursive(from)) {
    ForceDirectories(ExtractFileDir(JoinPath(to, file)));
    ASSERT_TRUE(TryCopyFile(JoinPath(from, file), JoinPath(to, file))) << file;
  }
}

// Two releases of 130 files each: most files change between them, some go,
// some come, a folder becomes a file, and forty small files travel in an
// archive.
class AllOrNothingTest : public ::testing::Test {
 protected:
  AllOrNothingTest() : oldRelease("old"), newRelease("new"), work("allornothing") {}

  void SetUp() override {
    ASSERT_TRUE(oldRelease.Available() && newRelease.Available())
        << "test servers not running: scripts/servers.sh start and source its env file";
    std::mt19937 random(11);
    const auto content = [&random](const std::string& tag, int i, std::size_t size) {
      std::string text = tag + " " + std::to_string(i) + "\n";
      while (text.size() < size) text.push_back(static_cast<char>('a' + random() % 26));
      return text;
    };
    for (int i = 0; i < 130; ++i) {
      const std::string name = (i < 40 ? "lib/j" : "bin/f") + std::to_string(i) + (i < 40 ? ".jar" : ".dat");
      const std::size_t size = i < 40 ? 2000 : 8000 + static_cast<std::size_t>(i) * 100;
      if (i < 120) WriteFile(oldRelease.Path(), name, content("old", i, size));
      if (i >= 5)
        WriteFile(newRelease.Path(), name, i % 10 == 7 && i < 120 ? content("old", i, size) : content("new", i, size));
    }
    WriteFile(oldRelease.Path(), "conf/mode/a.txt", "old folder\n");
    WriteFile(newRelease.Path(), "conf/mode", "now a file\n");
    for (testsupport::TServedFolder* release : {&oldRelease, &newRelease}) {
      TPublishOptions options;
      options.ReleaseDir = release->Path();
      options.Archives.push_back(TArchiveSpec{"lib/libs.kivzip", {"lib/*.jar"}});
      Publish(options);
    }
    oldList = ListOf(oldRelease.Path());
    newList = ListOf(newRelease.Path());
    // The client folder at the old release, kept as it is for every round.
    pristine = JoinPath(work.Utf8(), "pristine");
    TFileSinchronizer sync;
    sync.Synchronize(oldRelease.URL(), {}, pristine, proxy, "");
    ASSERT_EQ(Matching(pristine, oldList), oldList.size());
  }

  std::string FreshClient(int round) {
    const std::string folder = JoinPath(work.Utf8(), "client" + std::to_string(round));
    CopyFolder(pristine, folder);
    return folder;
  }

  // The state the client would start on after a kill: the next start's
  // synchronisation finishes a cut placement before anything else, then
  // finds the server unreachable.
  void ExpectWholeRelease(const std::string& folder, const std::string& what) {
    TFileSinchronizer recovery;
    recovery.FileRetryTimeoutMs = 300;
    EXPECT_THROW(recovery.Synchronize(kDeadURL, {}, folder, proxy, ""), EDescriptorDownloadFailed) << what;
    // Whole means nothing of the other release either: a file the new list
    // no longer names left beside the new ones is on the client's class path.
    bool wholeNew = Matching(folder, newList) == newList.size();
    for (const TFileHash& entry : oldList)
      if (!IsListed(entry.FileName, newList) && entry.FileName.rfind("conf/mode/", 0) != 0 &&
          FileExists(JoinPath(folder, entry.FileName)))
        wholeNew = false;
    bool wholeOld = Matching(folder, oldList) == oldList.size();
    for (const TFileHash& entry : newList)
      if (!IsListed(entry.FileName, oldList) && FileExists(JoinPath(folder, entry.FileName))) wholeOld = false;
    EXPECT_TRUE(wholeOld || wholeNew) << what << ": " << Matching(folder, oldList) << " of " << oldList.size()
                                      << " old files, " << Matching(folder, newList) << " of " << newList.size()
                                      << " new files";
  }

  void ExpectNextRunCompletes(const std::string& folder, const std::string& what) {
    TFileSinchronizer next;
    next.FileRetryTimeoutMs = 300;
    ASSERT_NO_THROW(next.Synchronize(newRelease.URL(), {}, folder, proxy, "")) << what;
    EXPECT_EQ(Matching(folder, newList), newList.size()) << what;
    EXPECT_EQ(PathKind(JoinPath(folder, TStaging::kFolderName)), TPathKind::None) << what;
    EXPECT_EQ(PathKind(JoinPath(folder, TPlacementJournal::kFileName)), TPathKind::None) << what;
    for (const TFileHash& entry : oldList) {
      if (!IsListed(entry.FileName, newList) && entry.FileName.rfind("conf/mode/", 0) != 0) {
        EXPECT_FALSE(FileExists(JoinPath(folder, entry.FileName))) << what << ": " << entry.FileName;
      }
    }
  }

  testsupport::TServedFolder oldRelease, newRelease;
  testsupport::TTempFolder work;
  std::string pristine;
  TFileHashList oldList, newList;
  TProxyConfig proxy;
};

TEST_F(AllOrNothingTest, AKilledUpdateLeavesOneWholeReleaseAndTheNextRunCompletes) {
  // A whole run first: its length and the number of its progress reports.
  const std::string countFile = JoinPath(work.Utf8(), "reports.txt");
  const auto started = std::chrono::steady_clock::now();
  {
    auto child = TChildProcess::Start(
        SyncHelperPath(), {newRelease.URL(), FreshClient(0), "--report-count=" + countFile}, TChildOutput::Discard);
    ASSERT_EQ(child->Wait(), 0);
  }
  const auto duration = std::chrono::steady_clock::now() - started;
  const long long reports = std::atoll(ReadFile(countFile).c_str());
  ASSERT_GT(reports, 100);

  const unsigned seed = static_cast<unsigned>(std::random_device()());
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  // Kills from outside, spread over the run's length (one per slice), then
  // kills at progress reports spread over all of them: the placement's
  // renames, a few milliseconds in all, are hit only that way.
  // Thirty rounds natively; under Wine, whose file calls are ten times
  // slower, eight rounds check the same steps through the Windows calls.
  const int kTimedRounds = PathDelim == '\\' ? 4 : 20;
  const int kReportRounds = PathDelim == '\\' ? 4 : 10;
  for (int round = 1; round <= kTimedRounds + kReportRounds; ++round) {
    const std::string folder = FreshClient(round);
    std::vector<std::string> arguments = {newRelease.URL(), folder};
    std::string what;
    if (round <= kTimedRounds) {
      const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(
          duration * ((round - 1 + within(random)) / kTimedRounds));
      what = "killed after " + std::to_string(delay.count()) + " us";
      auto child = TChildProcess::Start(SyncHelperPath(), arguments, TChildOutput::Discard);
      std::this_thread::sleep_for(delay);
      KillProcess(child->Id());
      child->Wait();
    } else {
      const int slice = round - kTimedRounds - 1;
      const long long at =
          1 + static_cast<long long>((slice + within(random)) * static_cast<double>(reports) / kReportRounds);
      what = "killed at report " + std::to_string(at) + " of " + std::to_string(reports);
      arguments.push_back("--kill-at-report=" + std::to_string(at));
      auto child = TChildProcess::Start(SyncHelperPath(), arguments, TChildOutput::Discard);
      child->Wait();
    }
    ExpectWholeRelease(folder, what);
    ExpectNextRunCompletes(folder, what);
    RemoveTreeQuietly(folder);
    if (HasFailure()) break;
  }
}

// Failures before the placement: the old release stays whole.
TEST_F(AllOrNothingTest, AFailedUpdateLeavesTheOldReleaseAsItWas) {
  struct TCase {
    const char* what;
    const char* file;  // of the new release, spoilt on the server
    bool remove;       // true: missing (404); false: another content (wrong digest)
  };
  const TCase cases[] = {
      {"a file the list names is not on the server yet", "bin/f100.dat", true},
      {"the archive is not there", "lib/libs.kivzip", true},
      {"a file arrives damaged", "bin/f110.dat", false},
  };
  int round = 100;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string served = JoinPath(newRelease.Path(), c.file);
    const std::string saved = ReadFile(served);
    if (c.remove)
      ASSERT_TRUE(DeleteFileRetrying(served, 0));
    else
      WriteFile(served, saved + "tampered");
    const std::string folder = FreshClient(++round);
    TFileSinchronizer sync;
    EXPECT_THROW(sync.Synchronize(newRelease.URL(), {}, folder, proxy, ""), Exception);
    EXPECT_EQ(Matching(folder, oldList), oldList.size());
    for (const TFileHash& entry : newList) {
      if (!IsListed(entry.FileName, oldList)) {
        EXPECT_FALSE(FileExists(JoinPath(folder, entry.FileName))) << entry.FileName;
      }
    }
    EXPECT_EQ(PathKind(JoinPath(folder, TStaging::kFolderName)), TPathKind::None);
    WriteFile(served, saved);
    ExpectNextRunCompletes(folder, c.what);
  }
}

// Cuts made in the process itself: the step after `at` renames raises
// something no catch of the placement takes, as a kill would stop it there.
struct TCut {};

// A change cut off is finished whole only for the user's copy of the list
// (the client folder's list, the journal and the staging folder lie where any
// user may write), and rolled back whole otherwise: the next start, offline,
// never runs a mix.
TEST_F(AllOrNothingTest, ACutChangeIsFinishedWholeOrRolledBackWhole) {
  struct TStateBase {
    explicit TStateBase(const std::string& base) { SetUserStateBaseForTesting(base); }
    ~TStateBase() { SetUserStateBaseForTesting(""); }
  } stateBase(JoinPath(work.Utf8(), "userstate"));
  enum class TSpoil { None, NoUserCopy, PlantedEntry, ForgedStagedCopy };
  const struct {
    const char* what;
    TSpoil spoil;
    int cutAt;         // renames done before the cut
    bool expectNew;    // finished (true) or rolled back
  } cases[] = {
      {"cut before the first rename", TSpoil::None, 0, true},
      {"cut among the moves aside", TSpoil::None, 7, true},
      {"cut among the placements", TSpoil::None, 150, true},
      {"no copy of the list", TSpoil::NoUserCopy, 150, false},
      {"an entry the user's list does not name", TSpoil::PlantedEntry, 7, false},
      {"a staged copy forged since", TSpoil::ForgedStagedCopy, 150, false},
  };
  int round = 200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = FreshClient(++round);
    // Staged as a synchronisation stages: the new list's files that differ.
    const TFolderHandle top = TFolderHandle::OpenTop(folder);
    TStaging(top).MakeEmpty();
    TPlacementPlan plan;
    for (const TFileHash& entry : newList) {
      if (IsListed(entry.FileName, oldList) && FileExists(JoinPath(folder, entry.FileName)) &&
          SHA1OfFile(JoinPath(folder, entry.FileName)) == entry.Digest)
        continue;
      WriteFile(TStaging(top).PathOf(entry.FileName), ReadFile(newRelease.Path(), entry.FileName));
      plan.Place.push_back(TFileHash{entry.FileName, entry.Digest, ""});
    }
    for (const TFileHash& entry : oldList)
      if (!IsListed(entry.FileName, newList) || IsListed(entry.FileName, plan.Place)) plan.Aside.push_back(entry.FileName);
    if (c.spoil == TSpoil::PlantedEntry) {
      WriteFile(TStaging(top).PathOf("bin/planted.exe"), "planted\n");
      plan.Place.push_back(TFileHash{"bin/planted.exe", SHA1OfBuffer("planted\n"), ""});
    }
    if (c.spoil != TSpoil::NoUserCopy) WriteFile(UserListCopyPath(folder), ReadFile(newRelease.Path(), "SHA1SUMS"));
    else fs::remove(Utf8Path(UserListCopyPath(folder)));
    // Another user's list in the client folder, naming his file too.
    WriteFile(folder, "SHA1SUMS",
              ReadFile(newRelease.Path(), "SHA1SUMS") + SHA1ToHex(SHA1OfBuffer("planted\n")) + "  bin/planted.exe\n");
    if (c.cutAt == 0) {
      // Cut between the journal and the first rename.
      TPlacementJournal(top).Write(plan);
    } else {
      int renames = 0;
      EXPECT_THROW(PlaceRelease(top, plan, 0,
                                [&] {
                                  if (++renames == c.cutAt) throw TCut();
                                }),
                   TCut);
    }
    if (c.spoil == TSpoil::ForgedStagedCopy) {
      for (const TFileHash& entry : plan.Place)
        if (FileExists(TStaging(top).PathOf(entry.FileName))) {
          WriteFile(TStaging(top).PathOf(entry.FileName), "forged\n");
          break;
        }
    }
    ExpectWholeRelease(folder, c.what);
    const bool wholeNew = Matching(folder, newList) == newList.size();
    EXPECT_EQ(wholeNew, c.expectNew);
    EXPECT_FALSE(FileExists(JoinPath(folder, "bin/planted.exe")));
    EXPECT_EQ(PathKind(JoinPath(folder, TPlacementJournal::kFileName)), TPathKind::None);
    ExpectNextRunCompletes(folder, c.what);
  }
}

// A file that cannot be moved rolls the change back whole; no journal is
// left to stop the next starts, offline or online. On Windows the file is
// held open by another process that shares nothing (as a scanner does);
// natively it is immutable, which even root's renames respect.
TEST_F(AllOrNothingTest, AFileThatCannotBeMovedRollsTheChangeBackWhole) {
  const std::string folder = FreshClient(300);
  const std::string held = JoinPath(folder, "bin/f50.dat");  // replaced by the new release
  std::unique_ptr<testsupport::THeldFile> holder;
  if (PathDelim == '\\') {
    holder = std::make_unique<testsupport::THeldFile>(held, JoinPath(work.Utf8(), "holding.txt"));
    ASSERT_TRUE(holder->Holding());
  } else {
    if (!testsupport::CanMakeImmutable(work.Utf8())) GTEST_SKIP() << "needs root on a file system with immutable files";
    ASSERT_TRUE(testsupport::SetImmutable(held, true));
  }
  TFileSinchronizer sync;
  sync.FileRetryTimeoutMs = 300;
  try {
    sync.Synchronize(newRelease.URL(), {}, folder, proxy, "");
    ADD_FAILURE() << "the change went through a file that cannot be moved";
  } catch (const EPlacementRolledBack& error) {
    EXPECT_NE(error.Message().find("f50.dat"), std::string::npos) << error.Message();
  }
  EXPECT_EQ(PathKind(JoinPath(folder, TPlacementJournal::kFileName)), TPathKind::None);
  {
    // The next start, offline, while the file is still held: nothing left
    // behind stops it.
    TFileSinchronizer offline;
    offline.FileRetryTimeoutMs = 300;
    EXPECT_THROW(offline.Synchronize(kDeadURL, {}, folder, proxy, ""), EDescriptorDownloadFailed);
  }
  // A file held without sharing cannot even be read: the release is
  // compared once it is free.
  if (holder)
    holder.reset();
  else
    ASSERT_TRUE(testsupport::SetImmutable(held, false));
  EXPECT_EQ(Matching(folder, oldList), oldList.size());
  ExpectWholeRelease(folder, "offline after the rollback");
  ExpectNextRunCompletes(folder, "online once the file is free");
}

// A journal is written whole from a list the launcher took, and no such list
// names a file Windows would store under another name: a journal that does is
// not the launcher's, and is dropped whole.
TEST(PlacementJournalTest, AJournalNamingWhatWindowsWouldStoreOtherwiseIsNotWhole) {
  testsupport::TTempFolder folder("journal");
  const struct {
    const char* label;
    std::string name;
    bool whole;
  } cases[] = {
      {"plain names", "bin/a.txt", true},
      {"a file name ending in a dot", "bin/a.txt.", false},
      {"a folder name ending in a blank", "bin /a.txt", false},
      {"a device name", "bin/nul.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (const bool aside : {false, true}) {
      WriteFile(JoinPath(folder.Utf8(), TPlacementJournal::kFileName),
                "kivplacement 2\n" +
                    (aside ? "aside " + c.name : "place " + SHA1ToHex(SHA1OfBuffer("x")) + "  " + c.name) +
                    "\nend\n");
      TPlacementPlan plan;
      EXPECT_EQ(TPlacementJournal(TFolderHandle::OpenTop(folder.Utf8())).Read(plan), c.whole);
    }
  }
}

class ListChangesTest : public ServedSyncTest {
 protected:
  ListChangesTest() : ServedSyncTest("relist") {}
};

// A publication in progress: the list the client fetched names a file the
// server has already replaced. The list is fetched again, once.
TEST_F(ListChangesTest, AMismatchFetchesTheListAgainOnce) {
  WriteFile(serverDir, "app/a.txt", "a 1\n");
  WriteFile(serverDir, "app/b.txt", "b 1\n");
  TPublishOptions options;
  options.ReleaseDir = serverDir;
  Publish(options);
  int refetches = 0;
  bool republished = false;
  sync.OnUpdateProgress = [&](TFileSinchronizer*, const std::string& text, std::int32_t) {
    if (text == srefetchinglist) ++refetches;
    // The publisher replaces b.txt after the list went out, and its list
    // follows a moment later.
    if (text == sdownloadingapplicationfiles && !republished) {
      republished = true;
      WriteFile(serverDir, "app/b.txt", "b 2\n");
      Publish(options);
    }
  };
  ASSERT_NO_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""));
  EXPECT_EQ(refetches, 1);
  EXPECT_EQ(ReadFile(localDir, "app/b.txt"), "b 2\n");

  // A file that never matches: one more list, then the error. (A list of
  // another size: a conditional request within the list's second is not
  // what this test is about.)
  WriteFile(serverDir, "app/a.txt", "a 2\n");
  WriteFile(serverDir, "app/c.txt", "c\n");
  Publish(options);
  // Of the published length: one of another length is the server's fault,
  // not a publication in progress, and fetches nothing again.
  WriteFile(serverDir, "app/a.txt", "a 3\n");
  refetches = 0;
  EXPECT_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""), EFileVerificationFailed);
  EXPECT_EQ(refetches, 1);
  EXPECT_EQ(ReadFile(localDir, "app/a.txt"), "a 1\n");
}

// Two entries of one file (as the file system compares names) would be staged
// over each other; such a list changes nothing.
TEST_F(ListChangesTest, AListNamingAFileTwiceIsRefused) {
  const std::string lines[] = {
      "app/x.txt",
      "app\\x.txt",
      PathDelim == '\\' ? "APP/X.TXT" : "app/x.txt",
  };
  for (std::size_t i = 1; i < std::size(lines); ++i) {
    SCOPED_TRACE(lines[i]);
    WriteFile(serverDir, "app/x.txt", "x\n");
    WriteFile(serverDir, "SHA1SUMS",
              FormatFileHashLine(TFileHash{lines[0], SHA1OfBuffer("x\n"), ""}) + "\n" +
                  FormatFileHashLine(TFileHash{lines[i], SHA1OfBuffer("x\n"), ""}) + "\n");
    EXPECT_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""), EDescriptorDownloadFailed);
    EXPECT_FALSE(FileExists(JoinPath(localDir, "app/x.txt")));
  }
}

// Another launcher (another user's, in another session) synchronising the
// same folder: the second one waits for it, with a message, or gives up
// after its wait with EFolderBusy.
TEST_F(ListChangesTest, TwoSynchronisationsOfOneFolderDoNotOverlap) {
  WriteFile(serverDir, "app/a.txt", "a\n");
  TPublishOptions options;
  options.ReleaseDir = serverDir;
  Publish(options);
  for (const bool patient : {false, true}) {
    SCOPED_TRACE(patient ? "waits" : "gives up");
    const std::string held = JoinPath(local.Utf8(), std::string("held-") + (patient ? "1" : "0"));
    auto other =
        TChildProcess::Start(SyncHelperPath(), {baseURL, localDir, "--hold-after-lock=" + held}, TChildOutput::Discard);
    for (int i = 0; i < 500 && !FileExists(held); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(FileExists(held));
    bool waited = false;
    sync.OnUpdateProgress = [&](TFileSinchronizer*, const std::string& text, std::int32_t) {
      if (text == swaitingforotherupdate) waited = true;
    };
    sync.FolderLockWaitMs = patient ? 20000 : 300;
    const auto started = std::chrono::steady_clock::now();
    if (patient) {
      EXPECT_NO_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""));
      // The other one had the folder for three seconds after it said so.
      EXPECT_GT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    } else {
      EXPECT_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""), EFolderBusy);
    }
    EXPECT_TRUE(waited);
    EXPECT_EQ(other->Wait(), 0);
    EXPECT_EQ(ReadFile(localDir, "app/a.txt"), "a\n");
  }
}

TEST(StagingTest, NotEnoughRoomGivesBothSizes) {
  testsupport::TTempFolder folder("room");
  try {
    CheckRoomFor(folder.Utf8(), 1ull << 62);
    FAIL() << "no ENotEnoughSpace";
  } catch (const ENotEnoughSpace& error) {
    EXPECT_NE(error.Message().find("4194304,0 TB (4611686018427387904 bytes)"), std::string::npos) << error.Message();
    EXPECT_NE(error.Message().find(" livres"), std::string::npos) << error.Message();
  }
  EXPECT_NO_THROW(CheckRoomFor(folder.Utf8(), 1));
}

// Two writers of one target (two launchers, or two entries of one file) never
// share a temporary file, and nothing that stands at a chosen name is opened.
TEST(StagingTest, TemporaryFilesHaveNamesOfTheirOwn) {
  testsupport::TTempFolder folder("unique");
  const std::string prefix = JoinPath(folder.Utf8(), "target.bin.");
  auto first = CreateUniqueFile(prefix, ".kivdownload");
  auto second = CreateUniqueFile(prefix, ".kivdownload");
  EXPECT_NE(first->FileName(), second->FileName());
  EXPECT_EQ(first->FileName().rfind(prefix, 0), 0u);
  first->Write("1", 1);
  first->Close();
  EXPECT_THROW(TFileStream(first->FileName(), TFileStream::fmCreateNew), EFCreateError);
  EXPECT_EQ(ReadFile(first->FileName()), "1");
}

}  // namespace
}  // namespace kiv
