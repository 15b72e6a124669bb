#include "update/digestcache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/filewalk.h"
#include "platform/folderpermission.h"
#include "platform/folderwriters.h"
#include "platform/fspath.h"
#include "platform/paths.h"
#include "platform/userstate.h"
#include "support/testsupport.h"
#include "update/filecomparation.h"
#include "update/parallelhasher.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

// Keeps every entry however recently its file changed: the tests write files
// and read them back at once.
constexpr std::chrono::milliseconds kKeepAll = -std::chrono::hours(1);

class DigestCacheTest : public ::testing::Test {
 public:  // the cases of the table below change the folder through these
  DigestCacheTest() { SetUserStateBaseForTesting(state.Utf8()); }
  ~DigestCacheTest() override { SetUserStateBaseForTesting(""); }

  std::string Path(const std::string& relative) const { return JoinPath(folder, relative); }
  void Write(const std::string& relative, const std::string& content) const {
    testsupport::WriteFile(folder, relative, content);
  }
  std::string Read(const std::string& path) const {
    std::ifstream file(Utf8Path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  void Overwrite(const std::string& path, const std::string& content) const {
    std::ofstream(Utf8Path(path), std::ios::binary | std::ios::trunc) << content;
  }
  // Last-write times well in the past.
  void SetTime(const std::string& relative, std::chrono::hours age) const {
    fs::last_write_time(Utf8Path(Path(relative)), fs::file_time_type::clock::now() - age);
  }
  std::string CachePath() const { return TDigestCache::FileFor(folder); }

  // The facts the comparison reads for a file: from its folder's listing,
  // with the change stamp asked of the file where the listing has none and
  // other users may write the folder.
  TFileFacts ComparisonFacts(const std::string& relative) const {
    TFileFacts facts;
    for (const TFolderEntry& entry : ListEntriesRecursive(folder, TListing::Facts))
      if (entry.Name == relative) facts = entry.Facts;
    EXPECT_NE(facts.Size + facts.Index, 0u) << relative << " is not listed";
    if (OtherUsersMayWrite(folder) && !ListingsCarryChangeStamps()) ReadChangeStamp(Path(relative), facts.ChangeStamp);
    return facts;
  }
  // Makes the user's cache claim `digest` for the file as it is now.
  void Claim(const std::string& relative, const TSHA1Digest& digest) const {
    TDigestCache cache(kKeepAll);
    cache.Record(relative, ComparisonFacts(relative), digest);
    cache.Save(CachePath());
  }

  // Sorts one listed file the way a synchronisation does, with the user's
  // cache of the folder; true when it was taken for unchanged.
  bool TakenAsUnchanged(const TFileHash& listed) const {
    TDigestCache cache(kKeepAll);
    cache.Load(CachePath());
    TFileHashList unchanged, upgrade, download, remove;
    CompareFileHashes("", folder, {}, {listed}, unchanged, upgrade, download, remove, nullptr, &cache);
    return unchanged.size() == 1;
  }

  testsupport::TTempFolder temp{"digests"};
  testsupport::TTempFolder state{"userstate"};
  std::string folder = temp.Utf8();
};

// The cache is made to claim the listed digest for content that does not
// have it: a file taken for unchanged shows that the claim was believed, a
// file to download that the content was hashed. Once in a folder only the
// user may write, once in one opened to all users, where only a claim with a
// change stamp may be believed.
TEST_F(DigestCacheTest, AClaimIsBelievedOnlyWhileEveryFactMatches) {
  const TFileHash listed{"app/a.bin", SHA1OfBuffer("listed content"), ""};
  const struct {
    const char* name;
    std::function<void(DigestCacheTest&)> change;
    bool believed;  // where claims may be believed at all
  } cases[] = {
      {"nothing changed", [](DigestCacheTest&) {}, true},
      {"another size",
       [](DigestCacheTest& t) {
         t.Write("app/a.bin", "local contentX");
         t.SetTime("app/a.bin", std::chrono::hours(48));
       },
       false},
      {"another last-write time", [](DigestCacheTest& t) { t.SetTime("app/a.bin", std::chrono::hours(47)); }, false},
      {"rewritten at the same size, last-write time put back",
       [](DigestCacheTest& t) {
         const auto time = fs::last_write_time(Utf8Path(t.Path("app/a.bin")));
         t.Overwrite(t.Path("app/a.bin"), "LOCAL CONTENT");
         fs::last_write_time(Utf8Path(t.Path("app/a.bin")), time);
       },
       false},
      {"replaced by another file of equal size and time",
       [](DigestCacheTest& t) {
         const auto time = fs::last_write_time(Utf8Path(t.Path("app/a.bin")));
         t.Write("app/b.bin", "LOCAL CONTENT");
         fs::last_write_time(Utf8Path(t.Path("app/b.bin")), time);
         fs::rename(Utf8Path(t.Path("app/b.bin")), Utf8Path(t.Path("app/a.bin")));
       },
       false},
      {"the cache planted in the client folder instead",
       [](DigestCacheTest& t) {
         t.Overwrite(t.Path(".kivdigests"), t.Read(t.CachePath()));
         fs::remove(Utf8Path(t.CachePath()));
       },
       false},
      {"cache cut short",
       [](DigestCacheTest& t) {
         const std::string text = t.Read(t.CachePath());
         t.Overwrite(t.CachePath(), text.substr(0, text.size() - 5));
       },
       false},
      {"one byte of the cache changed",
       [](DigestCacheTest& t) {
         std::string text = t.Read(t.CachePath());
         text[text.find(" app/a.bin") - 1] ^= 1;  // last digit of the digest
         t.Overwrite(t.CachePath(), text);
       },
       false},
      {"cache of another version",
       [](DigestCacheTest& t) {
         std::string text = t.Read(t.CachePath());
         text.replace(0, text.find('\n'), "kiv-digest-cache 1");
         t.Overwrite(t.CachePath(), text);
       },
       false},
      {"cache file gone", [](DigestCacheTest& t) { fs::remove(Utf8Path(t.CachePath())); }, false},
  };
  for (const bool opened : {false, true}) {
    SCOPED_TRACE(opened ? "folder opened to all users" : "folder of the user's own");
    if (opened) GrantFolderPermissions(folder);
    bool stamped = true;
    if (OtherUsersMayWrite(folder)) {
      std::uint64_t stamp = 0;
      Write("probe", "x");
      stamped = ReadChangeStamp(Path("probe"), stamp) == TChangeStamp::Read && stamp != 0;
      fs::remove(Utf8Path(Path("probe")));
    }
    // Where others may write, a change stamp is needed: POSIX always has one,
    // Windows where the volume keeps a change journal.
    if (!opened) {
      EXPECT_FALSE(OtherUsersMayWrite(folder)) << "a new temporary folder counts as shared";
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      fs::create_directories(Utf8Path(Path("app")));
      Write("app/a.bin", "local content");
      SetTime("app/a.bin", std::chrono::hours(48));
      Claim(listed.FileName, listed.Digest);
      ASSERT_EQ(TakenAsUnchanged(listed), stamped) << "the claim is not read back as it should";

      c.change(*this);
      EXPECT_EQ(TakenAsUnchanged(listed), c.believed && stamped);
    }
  }
}

// Only what the comparison hashed and found unchanged is recorded, and what
// changed just before the run (a last-write time set back included) is left
// out when the cache is written.
TEST_F(DigestCacheTest, UnchangedFilesAreRecordedAndRecentOnesLeftOut) {
  Write("old.bin", "old");
  SetTime("old.bin", std::chrono::hours(2));  // set back just now: changed just now
  Write("new.bin", "new");
  Write("other.bin", "differs");
  const TFileHashList listed{{"old.bin", SHA1OfBuffer("old"), ""},
                             {"new.bin", SHA1OfBuffer("new"), ""},
                             {"other.bin", SHA1OfBuffer("listed"), ""}};
  for (const auto settle : {TDigestCache::kSettle, kKeepAll}) {
    SCOPED_TRACE(settle.count());
    TDigestCache first(settle);
    first.Load(CachePath());
    TFileHashList unchanged, upgrade, download, remove;
    CompareFileHashes("", folder, {}, listed, unchanged, upgrade, download, remove, nullptr, &first);
    EXPECT_EQ(unchanged.size(), 2u);
    EXPECT_EQ(first.RecordedCount(), 2u);
    first.Save(CachePath());

    TDigestCache second;
    second.Load(CachePath());
    EXPECT_EQ(second.KnownCount(), settle == kKeepAll ? 2u : 0u);
    EXPECT_FALSE(fs::exists(Utf8Path(CachePath() + ".kivtemp")));
  }
}

// The every-day start confirms exactly what it loaded and leaves the cache
// file alone; a start that learnt or lost an entry writes it anew.
TEST_F(DigestCacheTest, RewrittenOnlyWhenWhatItHoldsChanged) {
  Write("a.bin", "a");
  Write("b.bin", "b");
  TFileHashList listed{{"a.bin", SHA1OfBuffer("a"), ""}};
  const auto start = [&] {
    TDigestCache cache(kKeepAll);
    cache.Load(CachePath());
    TFileHashList unchanged, upgrade, download, remove;
    CompareFileHashes("", folder, {}, listed, unchanged, upgrade, download, remove, nullptr, &cache);
    cache.Save(CachePath());
    TFileFacts facts;
    EXPECT_TRUE(ReadFileFacts(CachePath(), facts));
    return facts;
  };
  const TFileFacts first = start();
  EXPECT_EQ(start(), first) << "nothing changed: the file is not written again";
  listed.push_back({"b.bin", SHA1OfBuffer("b"), ""});
  const TFileFacts learnt = start();
  EXPECT_NE(learnt, first) << "one more entry";
  listed.pop_back();
  EXPECT_NE(start(), learnt) << "one entry less";
  TDigestCache reread;
  reread.Load(CachePath());
  EXPECT_EQ(reread.KnownCount(), 1u);
}

// The cache lies in the user's state folder of the client folder, never in
// the client folder; without a state folder nothing is cached.
TEST_F(DigestCacheTest, KeptInTheUsersStateFolder) {
  const std::string path = CachePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(ExtractFileDir(path), UserStateFolder(folder));
  EXPECT_TRUE(RelativeBelow(folder, path).empty());
  EXPECT_FALSE(OtherUsersMayWrite(ExtractFileDir(path)));

  Write("a.bin", "a");
  SetUserStateBaseForTesting(JoinPath(Path("a.bin"), "state"));  // below a file: cannot be made
  EXPECT_EQ(TDigestCache::FileFor(folder), "");
  TDigestCache cache(kKeepAll);
  cache.Load(TDigestCache::FileFor(folder));
  TFileHashList unchanged, upgrade, download, remove;
  CompareFileHashes("", folder, {}, {{"a.bin", SHA1OfBuffer("a"), ""}}, unchanged, upgrade, download, remove, nullptr,
                    &cache);
  EXPECT_EQ(unchanged.size(), 1u);
  EXPECT_NO_THROW(cache.Save(""));
}

TEST(ParallelHasher, ResultsInOrderWithMissingFilesAndOneThreadOrMany) {
  const testsupport::TTempFolder temp("hasher");
  const fs::path& folder = temp.Path();
  std::vector<std::string> paths;
  std::vector<std::string> contents;
  for (int i = 0; i < 40; ++i) {
    contents.push_back(std::string(static_cast<std::size_t>(i) * 7919, static_cast<char>('a' + i % 26)));
    paths.push_back(PathUtf8(folder / ("f" + std::to_string(i))));
    if (i % 10 != 3) std::ofstream(Utf8Path(paths.back()), std::ios::binary) << contents.back();
  }
  for (unsigned threads : {1u, 3u, 0u}) {
    SCOPED_TRACE(threads);
    TParallelHasher hasher(paths, threads);
    EXPECT_GE(hasher.ThreadCount(), 1u);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      bool opened = true;
      EXPECT_EQ(hasher.Result(i, &opened), SHA1OfBuffer(i % 10 == 3 ? "" : contents[i])) << i;
      EXPECT_EQ(opened, i % 10 != 3) << i;
    }
  }
  // Left before its results are taken: the threads are stopped and joined.
  { TParallelHasher abandoned(paths, 2); }
}

}  // namespace
}  // namespace kiv
