#include "update/digestcache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "support/testsupport.h"
#include "update/filecomparation.h"
#include "update/parallelhasher.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

class DigestCacheTest : public ::testing::Test {
 public:  // the cases of the table below change the folder through these
  std::string Path(const std::string& relative) const { return JoinPath(folder, relative); }
  void Write(const std::string& relative, const std::string& content) const {
    testsupport::WriteFile(folder, relative, content);
  }
  std::string Read(const std::string& relative) const { return testsupport::ReadFile(folder, relative); }
  // Last-write times well in the past, so that the cache keeps the entry.
  void SetTime(const std::string& relative, std::chrono::hours age) const {
    fs::last_write_time(Utf8Path(Path(relative)), fs::file_time_type::clock::now() - age);
  }
  TFileFacts Facts(const std::string& relative) const {
    TFileFacts facts;
    EXPECT_TRUE(ReadFileFacts(Path(relative), facts)) << relative;
    return facts;
  }
  std::string CachePath() const { return Path(TDigestCache::kFileName); }

  // Sorts one listed file the way a synchronisation does, with the cache file
  // of the folder; true when it was taken for unchanged.
  bool TakenAsUnchanged(const TFileHash& listed) const {
    TDigestCache cache;
    cache.Load(CachePath());
    TFileHashList unchanged, upgrade, download, remove;
    CompareFileHashes("", folder, {TDigestCache::kFileName}, {listed}, unchanged, upgrade, download, remove, nullptr,
                      &cache);
    return unchanged.size() == 1;
  }

  testsupport::TTempFolder temp{"digests"};
  std::string folder = temp.Utf8();
};

// The cache is made to claim the listed digest for content that does not
// have it: a file taken for unchanged shows that the claim was believed, a
// file to download that the content was hashed.
TEST_F(DigestCacheTest, AClaimIsBelievedOnlyWhileEveryFactMatches) {
  const TFileHash listed{"app/a.bin", SHA1OfBuffer("listed content"), ""};
  const struct {
    const char* name;
    std::function<void(DigestCacheTest&)> change;
    bool believed;
  } cases[] = {
      {"nothing changed", [](DigestCacheTest&) {}, true},
      {"another size",
       [](DigestCacheTest& t) {
         t.Write("app/a.bin", "local contentX");
         t.SetTime("app/a.bin", std::chrono::hours(48));
       },
       false},
      {"another last-write time", [](DigestCacheTest& t) { t.SetTime("app/a.bin", std::chrono::hours(47)); }, false},
      {"replaced by another file of equal size and time",
       [](DigestCacheTest& t) {
         const auto time = fs::last_write_time(Utf8Path(t.Path("app/a.bin")));
         t.Write("app/b.bin", "LOCAL CONTENT");
         fs::last_write_time(Utf8Path(t.Path("app/b.bin")), time);
         fs::rename(Utf8Path(t.Path("app/b.bin")), Utf8Path(t.Path("app/a.bin")));
       },
       false},
      {"cache cut short",
       [](DigestCacheTest& t) {
         const std::string text = t.Read(TDigestCache::kFileName);
         std::ofstream(Utf8Path(t.CachePath()), std::ios::binary | std::ios::trunc) << text.substr(0, text.size() - 5);
       },
       false},
      {"one byte of the cache changed",
       [](DigestCacheTest& t) {
         std::string text = t.Read(TDigestCache::kFileName);
         text[text.find(" app/a.bin") - 1] ^= 1;  // last digit of the digest
         std::ofstream(Utf8Path(t.CachePath()), std::ios::binary | std::ios::trunc) << text;
       },
       false},
      {"cache of another version",
       [](DigestCacheTest& t) {
         std::string text = t.Read(TDigestCache::kFileName);
         text.replace(0, text.find('\n'), "kiv-digest-cache 2");
         std::ofstream(Utf8Path(t.CachePath()), std::ios::binary | std::ios::trunc) << text;
       },
       false},
      {"cache file gone", [](DigestCacheTest& t) { fs::remove(Utf8Path(t.CachePath())); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(Utf8Path(Path("app")));
    Write("app/a.bin", "local content");
    SetTime("app/a.bin", std::chrono::hours(48));
    TDigestCache cache;
    cache.Record(listed.FileName, Facts(listed.FileName), listed.Digest);
    cache.Save(CachePath());
    ASSERT_TRUE(TakenAsUnchanged(listed)) << "the claim is not read back";

    c.change(*this);
    EXPECT_EQ(TakenAsUnchanged(listed), c.believed);
  }
}

TEST_F(DigestCacheTest, UnchangedFilesAreRecordedAndRecentOnesLeftOut) {
  Write("old.bin", "old");
  SetTime("old.bin", std::chrono::hours(2));
  Write("new.bin", "new");  // written just now: its time may not tell a change made a moment later
  const TFileHashList listed{{"old.bin", SHA1OfBuffer("old"), ""}, {"new.bin", SHA1OfBuffer("new"), ""}};
  TDigestCache first;
  TFileHashList unchanged, upgrade, download, remove;
  CompareFileHashes("", folder, {}, listed, unchanged, upgrade, download, remove, nullptr, &first);
  EXPECT_EQ(unchanged.size(), 2u);
  EXPECT_EQ(first.RecordedCount(), 2u);
  first.Save(CachePath());

  TDigestCache second;
  second.Load(CachePath());
  EXPECT_EQ(second.KnownCount(), 1u);
  TSHA1Digest digest{};
  EXPECT_TRUE(second.Lookup("old.bin", Facts("old.bin"), digest));
  EXPECT_EQ(digest, listed[0].Digest);
  EXPECT_FALSE(second.Lookup("new.bin", Facts("new.bin"), digest));
  EXPECT_FALSE(fs::exists(Utf8Path(CachePath() + ".kivtemp")));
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
