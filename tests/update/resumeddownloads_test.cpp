// Downloads cut short and continued by the next run, against the test nginx:
// what a kept partial may hold when the next run finds it (the start of the
// file, bytes of another file, a link or folder another user planted, a
// validator that no longer matches), a synchronisation killed halfway
// through a large file, and the partials a run keeps or drops. Bytes on the
// wire are counted from nginx's access log ($body_bytes_sent).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/httpclient.h"
#include "platform/childprocess.h"
#include "platform/fileops.h"
#include "platform/filewalk.h"
#include "platform/folderhandle.h"
#include "platform/fspath.h"
#include "platform/processlist.h"
#include "platform/sha1.h"
#include "publisher.h"
#include "servedsync.h"
#include "support/testsupport.h"
#include "update/httpdownloader.h"
#include "update/partialdownloads.h"
#include "update/staging.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;
using testsupport::Env;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The body bytes nginx sent for GET requests of `path` (the URL's path,
// without its query), summed over its access log.
std::int64_t BytesSent(const std::string& path) {
  std::ifstream log(JoinPath(Env("KIV_RUN"), "nginx/access.log"));
  std::int64_t total = 0;
  for (std::string line; std::getline(log, line);) {
    const std::size_t request = line.find("\"GET " + path);
    if (request == std::string::npos) continue;
    const char next = line[request + 5 + path.size()];
    if (next != ' ' && next != '?') continue;
    const std::size_t end = line.find('"', request + 1);
    if (end == std::string::npos) continue;
    int status = 0;
    long long bytes = 0;
    if (std::sscanf(line.c_str() + end + 1, " %d %lld", &status, &bytes) == 2) total += bytes;
  }
  return total;
}

// nginx logs a request when it has ended; one cut by a killed client may
// take a moment longer.
std::int64_t SettledBytesSent(const std::string& path) {
  std::int64_t before = -1;
  for (int i = 0; i < 50; ++i) {
    const std::int64_t now = BytesSent(path);
    if (now == before) return now;
    before = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return before;
}

// The URL's path: "/<folder>/<name>".
std::string PathOf(const std::string& url) { return url.substr(url.find('/', std::string("http://").size())); }

// The ETag nginx gives `url` now (one byte of the body is asked for).
std::string ETagOf(const std::string& url, std::int64_t size) {
  THTTPClient http;
  http.RangeStart = size - 1;
  http.HTTPMethod("GET", url);
  for (const std::string& line : http.Headers())
    if (line.rfind("ETag:", 0) == 0) return line.substr(line.find('"'));
  return std::string();
}

bool IsPosix() { return PathDelim == '/'; }

// The names in `folder`, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const TFolderEntry& entry : ListFolder(folder)) names.push_back(entry.Name);
  std::sort(names.begin(), names.end());
  return names;
}

// A downloader working in a client folder with its partials' folder, as the
// synchroniser sets it up, and a served file of a few megabytes.
class KeptPartialTest : public ::testing::Test {
 public:
  static constexpr std::size_t kSize = 3 * 1024 * 1024 + 12345;

  KeptPartialTest() : served("resume"), local("resume") {}

  void SetUp() override {
    ASSERT_TRUE(served.Available()) << "test servers not running: scripts/servers.sh start and source its env file";
    content = testsupport::Noise(kSize, 7);
    digest = SHA1OfBuffer(content);
    client = JoinPath(local.Utf8(), "client");
    ForceDirectories(client);
    top = TFolderHandle::OpenTop(client);
    partials = top.MakeFolders("partial");
    downloader.Within = &top;
    downloader.Partials = &partials;
  }

  std::string PartialPath(const char* suffix) const {
    return JoinPath(partials.Path(), SHA1ToHex(digest) + suffix);
  }

  testsupport::TServedFolder served;
  testsupport::TTempFolder local;
  std::string content, client;
  TSHA1Digest digest{};
  TFolderHandle top, partials;
  THTTPDownloader downloader;
};

struct TKeptCase {
  const char* what;
  // Plants what the next run finds; `etag` is the served file's, `outside` a
  // file beside the client folder that must stay as it is.
  // `served`: the served file.
  std::function<void(KeptPartialTest& test, const std::string& etag, const std::string& outside,
                     const std::string& served)>
      plant;
  // Bytes the server may send at most, and must send at least, for the file.
  std::function<std::int64_t(std::int64_t size)> most, least;
  bool posixOnly = false;
};

const std::int64_t kHalf = static_cast<std::int64_t>(KeptPartialTest::kSize / 2);
const auto kWhole = [](std::int64_t size) { return size; };
// An answer without a body (416) carries a short page.
const auto kWholeAndAPage = [](std::int64_t size) { return size + 1024; };

TEST_F(KeptPartialTest, WhatTheNextRunFindsDecidesWhatComesOverTheWire) {
  const auto writePartial = [](KeptPartialTest& t, const std::string& bytes, const std::string& validator) {
    WriteFile(t.PartialPath(TPartialDownloads::kSuffix), bytes);
    WriteFile(t.PartialPath(TPartialDownloads::kValidatorSuffix), validator);
  };
  const std::vector<TKeptCase> cases = {
      {"the start of the file, its ETag",
       [&](KeptPartialTest& t, const std::string& etag, const std::string&, const std::string&) {
         writePartial(t, t.content.substr(0, kHalf), etag);
       },
       [](std::int64_t size) { return size - kHalf; }, [](std::int64_t size) { return size - kHalf; }},
      {"bytes of another file, the served file's ETag: one more download from the start",
       [&](KeptPartialTest& t, const std::string& etag, const std::string&, const std::string&) {
         writePartial(t, testsupport::Noise(kHalf, 99), etag);
       },
       [](std::int64_t size) { return 2 * size - kHalf; }, [](std::int64_t size) { return 2 * size - kHalf; }},
      {"the start of an older file: If-Range does not match",
       [&](KeptPartialTest& t, const std::string&, const std::string&, const std::string&) {
         writePartial(t, testsupport::Noise(kHalf, 98), "\"5f0c6f2e-300000\"");
       },
       kWhole, kWhole},
      {"the file served again since (a new date): If-Range does not match",
       [&](KeptPartialTest& t, const std::string& etag, const std::string&, const std::string& servedFile) {
         writePartial(t, t.content.substr(0, kHalf), etag);
         const fs::path file = Utf8Path(servedFile);
         fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours(1));
       },
       kWhole, kWhole},
      {"longer than the file, its ETag: refused (416), then the whole file",
       [&](KeptPartialTest& t, const std::string& etag, const std::string&, const std::string&) {
         writePartial(t, t.content + "more", etag);
       },
       kWholeAndAPage, kWhole},
      {"a validator that would end the header line",
       [&](KeptPartialTest& t, const std::string& etag, const std::string&, const std::string&) {
         writePartial(t, t.content.substr(0, kHalf), etag + "\r\nX-Planted: 1");
       },
       kWhole, kWhole},
      {"a weak ETag, which ranges may not use",
       [&](KeptPartialTest& t, const std::string& etag, const std::string&, const std::string&) {
         writePartial(t, t.content.substr(0, kHalf), "W/" + etag);
       },
       kWhole, kWhole},
      {"no validator",
       [&](KeptPartialTest& t, const std::string&, const std::string&, const std::string&) {
         WriteFile(t.PartialPath(TPartialDownloads::kSuffix), t.content.substr(0, kHalf));
       },
       kWhole, kWhole},
      {"a folder at the partial's name",
       [&](KeptPartialTest& t, const std::string& etag, const std::string&, const std::string&) {
         WriteFile(JoinPath(t.PartialPath(TPartialDownloads::kSuffix), "inside"), "x");
         WriteFile(t.PartialPath(TPartialDownloads::kValidatorSuffix), etag);
       },
       kWhole, kWhole},
      {"a link to another user's file",
       [&](KeptPartialTest& t, const std::string& etag, const std::string& outside, const std::string&) {
         fs::create_symlink(Utf8Path(outside), Utf8Path(t.PartialPath(TPartialDownloads::kSuffix)));
         WriteFile(t.PartialPath(TPartialDownloads::kValidatorSuffix), etag);
       },
       kWhole, kWhole, true},
      {"a hard link to another user's file",
       [&](KeptPartialTest& t, const std::string& etag, const std::string& outside, const std::string&) {
         fs::create_hard_link(Utf8Path(outside), Utf8Path(t.PartialPath(TPartialDownloads::kSuffix)));
         WriteFile(t.PartialPath(TPartialDownloads::kValidatorSuffix), etag);
       },
       kWhole, kWhole, true},
      {"a link as the validator",
       [&](KeptPartialTest& t, const std::string&, const std::string& outside, const std::string&) {
         WriteFile(t.PartialPath(TPartialDownloads::kSuffix), t.content.substr(0, kHalf));
         fs::create_symlink(Utf8Path(outside), Utf8Path(t.PartialPath(TPartialDownloads::kValidatorSuffix)));
       },
       kWhole, kWhole, true},
  };
  int index = 0;
  for (const TKeptCase& c : cases) {
    SCOPED_TRACE(c.what);
    ++index;
    if (c.posixOnly && !IsPosix()) continue;
    // A file of its own per case: the log tells the cases apart by path.
    const std::string name = "case" + std::to_string(index);
    const std::string folder = JoinPath(served.Path(), name);
    WriteFile(folder, "big.bin", content);
    const std::string url = served.URL() + "/" + name + "/big.bin";
    const std::string etag = ETagOf(url, static_cast<std::int64_t>(kSize));
    ASSERT_FALSE(etag.empty());
    // Settled: nginx logs the ETag's one byte after the answer is out, and
    // counted after `before` it would pass for a byte of the download.
    const std::int64_t before = SettledBytesSent(PathOf(url));
    const std::string outside = JoinPath(local.Utf8(), "outside-" + name);
    const std::string outsideContent = "another user's file\n";
    WriteFile(outside, outsideContent);
    c.plant(*this, etag, outside, JoinPath(folder, "big.bin"));

    TSHA1Digest actual{};
    const std::string target = JoinPath(client, "out/" + name + ".bin");
    ASSERT_NO_THROW(EXPECT_TRUE(downloader.DownloadIfDigest(url, target, digest, actual)));
    EXPECT_EQ(SHA1ToHex(actual), SHA1ToHex(digest));
    EXPECT_TRUE(ReadFile(target) == content);
    // Compared whole: a file appended to would fill the report.
    EXPECT_TRUE(ReadFile(outside) == outsideContent) << "the file outside the client folder was written";
    // Placed: no partial is left for the content.
    EXPECT_TRUE(Names(partials.Path()).empty());
    const std::int64_t sent = SettledBytesSent(PathOf(url)) - before;
    EXPECT_LE(sent, c.most(static_cast<std::int64_t>(kSize)));
    EXPECT_GE(sent, c.least(static_cast<std::int64_t>(kSize)));
  }
}

TEST_F(KeptPartialTest, SmallFilesAndDownloadsWithoutADigestKeepNothing) {
  const std::string small = testsupport::Noise(200 * 1024, 3);
  WriteFile(served.Path(), "small.bin", small);
  WriteFile(served.Path(), "big.bin", content);
  // The whole of a small file, then a digest that no body will have: a
  // failed download of either leaves no partial behind.
  TSHA1Digest actual{};
  EXPECT_TRUE(downloader.DownloadIfDigest(served.URL() + "/small.bin", JoinPath(client, "small.bin"),
                                          SHA1OfBuffer(small), actual));
  TSHA1Digest wrong = digest;
  wrong[0] ^= 1;
  EXPECT_FALSE(downloader.DownloadIfDigest(served.URL() + "/big.bin", JoinPath(client, "big.bin"), wrong, actual));
  EXPECT_FALSE(FileExists(JoinPath(client, "big.bin")));
  downloader.Download(served.URL() + "/big.bin", JoinPath(client, "plain.bin"));
  EXPECT_TRUE(Names(partials.Path()).empty());
}

// A synchronisation of a release with one large file, whose kept partials
// are looked at between runs.
class ResumedSyncTest : public ServedSyncTest {
 protected:
  ResumedSyncTest() : ServedSyncTest("resumedsync") {}

  void Publish() {
    TPublishOptions options;
    options.ReleaseDir = serverDir;
    kiv::Publish(options);
  }
  std::string PartialsPath() const { return JoinPath(localDir, TStaging::PartialRelative()); }
  std::vector<std::string> Partials() const {
    return Names(PartialsPath());
  }
};

using testsupport::SyncHelperPath;

TEST_F(ResumedSyncTest, AFailedRunKeepsThePartialsOfListedContentsOnly) {
  const std::string gone = testsupport::Noise(2 * 1024 * 1024, 5);
  WriteFile(serverDir, "app/gone.bin", gone);
  WriteFile(serverDir, "app/small.txt", "small\n");
  Publish();
  // Listed, but no longer on the server: the run fails at its download.
  fs::remove(Utf8Path(JoinPath(serverDir, "app/gone.bin")));
  const std::string goneHex = SHA1ToHex(SHA1OfBuffer(gone));
  const std::string otherHex = SHA1ToHex(SHA1OfBuffer("a release no longer listed"));
  const std::string partials = JoinPath(localDir, TStaging::PartialRelative());
  WriteFile(partials, goneHex + ".part", gone.substr(0, 1024 * 1024));
  WriteFile(partials, goneHex + ".validator", "\"6500a1b2-200000\"");
  WriteFile(partials, otherHex + ".part", "old start");
  WriteFile(partials, otherHex + ".validator", "\"6500a1b2-1000\"");
  WriteFile(partials, "notes.txt", "planted");
  WriteFile(partials, "sub/" + goneHex + ".part", "planted deeper");
  WriteFile(JoinPath(localDir, TStaging::kFolderName), "leftover.bin", "an earlier run's");
  const std::string elsewhere = JoinPath(local.Utf8(), "elsewhere");
  WriteFile(elsewhere, "keep.txt", "not the launcher's\n");
  if (IsPosix()) fs::create_directory_symlink(Utf8Path(elsewhere), Utf8Path(JoinPath(partials, "link")));

  EXPECT_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""), EDownloadFailed);
  EXPECT_EQ(Partials(), (std::vector<std::string>{goneHex + ".part", goneHex + ".validator"}));
  EXPECT_EQ(Names(JoinPath(localDir, TStaging::kFolderName)),
            std::vector<std::string>{TStaging::kPartialFolderName});
  // The link went, not what it led to.
  EXPECT_EQ(ReadFile(elsewhere, "keep.txt"), "not the launcher's\n");

  // Back on the server: placed, and the staging folder goes whole.
  WriteFile(serverDir, "app/gone.bin", gone);
  ASSERT_NO_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""));
  EXPECT_TRUE(ReadFile(localDir, "app/gone.bin") == gone);
  EXPECT_EQ(PathKind(JoinPath(localDir, TStaging::kFolderName)), TPathKind::None);
}

// The measure of the whole feature: a large file, the launcher killed
// halfway through it, and a next start that fetches only the rest.
// KIV_RESUME_TEST_MB sets the file's size (300 MB by default).
TEST_F(ResumedSyncTest, AKilledRunHalfwayThroughALargeFileCostsOnlyTheRestAtTheNextStart) {
  if (!IsPosix()) GTEST_SKIP() << "killed from outside by the native run";
  const std::string sizeText = Env("KIV_RESUME_TEST_MB");
  const std::int64_t size = (sizeText.empty() ? 300 : std::atoll(sizeText.c_str())) * 1024 * 1024;
  ASSERT_GT(size, TPartialDownloads::kMinBytes * 4);
  ForceDirectories(JoinPath(serverDir, "data"));
  {
    // Written in blocks: the file is never held in memory whole.
    std::ofstream out(Utf8Path(JoinPath(serverDir, "data/large.bin")), std::ios::binary);
    constexpr std::int64_t kBlock = 8 * 1024 * 1024;
    for (std::int64_t at = 0; at < size; at += kBlock) {
      const std::string block = testsupport::Noise(static_cast<std::size_t>(std::min(kBlock, size - at)),
                                      static_cast<std::uint64_t>(at / kBlock) + 1);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  WriteFile(serverDir, "data/readme.txt", "a large file\n");
  Publish();
  const TSHA1Digest digest = SHA1OfFile(JoinPath(serverDir, "data/large.bin"));
  const std::string partial = JoinPath(PartialsPath(), SHA1ToHex(digest) + TPartialDownloads::kSuffix);
  const std::string path = PathOf(baseURL + "/data/large.bin");

  // Killed from outside once the partial passes half of the file.
  auto child = TChildProcess::Start(SyncHelperPath(), {baseURL, localDir}, TChildOutput::Discard);
  std::int64_t seen = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (seen < size / 2 && std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    const auto now = fs::file_size(Utf8Path(partial), error);
    if (!error) seen = static_cast<std::int64_t>(now);
    if (seen < size / 2) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  KillProcess(child->Id());
  ASSERT_NE(child->Wait(), 0) << "the run ended before it was killed";
  const std::int64_t kept = static_cast<std::int64_t>(fs::file_size(Utf8Path(partial)));
  EXPECT_GE(kept, size / 2);
  EXPECT_LT(kept, size);
  EXPECT_FALSE(FileExists(JoinPath(localDir, "data/large.bin")));

  ASSERT_NO_THROW(sync.Synchronize(baseURL, {}, localDir, proxy, ""));
  EXPECT_EQ(SHA1ToHex(SHA1OfFile(JoinPath(localDir, "data/large.bin"))), SHA1ToHex(digest));
  EXPECT_EQ(PathKind(JoinPath(localDir, TStaging::kFolderName)), TPathKind::None);
  const std::int64_t sent = SettledBytesSent(path);
  EXPECT_LE(sent, size + size / 10) << "bytes on the wire for a file of " << size;
  // The second run asked only for the rest.
  EXPECT_GE(sent, size);
}

}  // namespace
}  // namespace kiv
