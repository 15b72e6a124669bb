// Published lengths: kivpublish writes SHA1SUMS.sizes (signed with the
// list's release), and the synchroniser holds every answer of the real nginx
// and of the fault server (tests/net/faultserver.py) to them: an endless
// body, a gzip bomb, a body past its length, an announced 50 GB all end with
// an error naming the file and its length, the old release whole. Without
// lengths, a download stops at the volume's reserve.
#include "update/publishedsizes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "core/minisign.h"
#include "core/resources.h"
#include "listsigner.h"
#include "platform/fileops.h"
#include "platform/filewalk.h"
#include "platform/freespace.h"
#include "platform/fspath.h"
#include "platform/sha1.h"
#include "publisher.h"
#include "servedsync.h"
#include "support/testsupport.h"
#include "update/byteprogress.h"
#include "update/listsignature.h"
#include "update/staging.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;
using testsupport::WriteFile;

const std::string kDigest = "0123456789abcdef0123456789abcdef01234567";

TEST(PublishedSizesTest, LinesAreReadWholeOrNotAtAll) {
  struct Case {
    const char* what;
    std::string text;
    bool read;
    std::size_t lines;
  };
  const Case cases[] = {
      {"two lines", kDigest + " 12 a.txt\n" + kDigest + " 0 lib/empty.bin\n", true, 2},
      {"no last line end", kDigest + " 12 a.txt", true, 1},
      {"blanks in the path", kDigest + " 7 my docs/read me.txt\n", true, 1},
      {"empty", "", true, 0},
      {"short digest", "0123456789abcdef 12 a.txt\n", false, 0},
      {"digest not hexadecimal", std::string(40, 'g') + " 12 a.txt\n", false, 0},
      {"no length", kDigest + "  a.txt\n", false, 0},
      {"length with a letter", kDigest + " 1x2 a.txt\n", false, 0},
      {"length of 19 digits", kDigest + " 1234567890123456789 a.txt\n", false, 0},
      {"no path", kDigest + " 12 \n", false, 0},
      {"path out of the folder", kDigest + " 12 ../a.txt\n", false, 0},
      {"carriage return", kDigest + " 12 a.txt\r\n", false, 0},
      {"a good line, then a bad one", kDigest + " 12 a.txt\nnonsense\n", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TPublishedSize> sizes;
    const bool read = ReadPublishedSizesText(c.text, sizes);
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(sizes.size(), c.lines);
    if (!c.read) continue;
    std::string back;
    for (const TPublishedSize& entry : sizes) back += FormatPublishedSizeLine(entry) + "\n";
    EXPECT_EQ(back.substr(0, c.text.size()), c.text);
  }
}

TEST(PublishedSizesTest, ALengthCountsOnlyForItsOwnContent) {
  std::vector<TPublishedSize> sizes;
  ASSERT_TRUE(ReadPublishedSizesText(kDigest + " 12 a.txt\n", sizes));
  TPublishedSizes published;
  published.Assign(sizes);
  TSHA1Digest digest{};
  ASSERT_TRUE(SHA1FromHex(kDigest, digest));
  EXPECT_EQ(published.LengthOf("a.txt", digest), 12);
  EXPECT_EQ(published.LengthOf("A.txt", digest), -1);
  EXPECT_EQ(published.LengthOf("a.txt", SHA1OfBuffer("another content")), -1);
}

TEST(PublishedSizesTest, ProgressTextsInBytes) {
  EXPECT_EQ(BytesDownloadedText(0, 1000), "0 bytes de 1000 bytes");
  EXPECT_EQ(BytesDownloadedText(24536678, 147010355), "23,4 MB de 140,2 MB");
  EXPECT_EQ(ShortByteCountText(std::uint64_t{3} << 30), "3,0 GB");
  // The room message keeps its exact count beside the short one.
  EXPECT_EQ(ByteCountText(1536), "1,5 KB (1536 bytes)");
}

// The downloader's limit: a plain answer announced past it is refused before
// its first byte; one of no length is cut before the first byte past it.
TEST(DownloadLimitTest, AnswersPastTheLimitAreStoppedAtTheLimit) {
  constexpr std::int64_t kLimit = 100000;
  struct Case {
    const char* what;
    std::string path;
    bool refused;
    std::int64_t maxBody;  // the most body bytes taken before it ends
  };
  const Case cases[] = {
      {"announced past the limit", "ok/" + std::to_string(kLimit + 1), true, 0},
      {"no length, never ending", "release/endless/1/big.bin", true, kLimit},
      {"gzip decoding past the limit", "release/gzipbomb/1/big.bin", true, kLimit},
      {"exactly the limit", "ok/" + std::to_string(kLimit), false, kLimit},
  };
  const testsupport::TTempFolder folder("limit");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    THTTPDownloader downloader;
    downloader.SizeLimit = kLimit;
    std::int64_t largest = 0;
    downloader.OnProgress = [&](const std::string&, std::int64_t, std::int64_t) {
      largest = std::max(largest, downloader.BodyBytes());
    };
    const std::string target = JoinPath(folder.Utf8(), "target.bin");
    try {
      downloader.Download(testsupport::FaultURL(c.path), target);
      EXPECT_FALSE(c.refused);
      EXPECT_EQ(static_cast<std::int64_t>(FileSizeOf(target)), kLimit);
    } catch (const EDownloadTooLarge& error) {
      EXPECT_TRUE(c.refused) << error.Message();
      EXPECT_EQ(error.Limit(), kLimit);
      EXPECT_FALSE(fs::exists(Utf8Path(target)));
    }
    EXPECT_LE(std::max(largest, downloader.BodyBytes()), c.maxBody);
    std::error_code ignored;
    fs::remove(Utf8Path(target), ignored);
  }
}

// A key pair with the quick scrypt setting (the format is the same).
struct TKey {
  explicit TKey(const std::string& folder) {
    fs::create_directories(Utf8Path(folder));
    secretPath = JoinPath(folder, "kiv.key");
    publicLine = GenerateMinisignKeyPair(secretPath, JoinPath(folder, "kiv.pub"), "", TKeyDerivation{524288, 16777216});
  }
  std::string secretPath, publicLine;
};

TEST(PublishedSizesTest, KivpublishGivesTheLengthOfEveryDownloadSignedWithTheListsRelease) {
  const testsupport::TTempFolder work("sizespub");
  const std::string root = JoinPath(work.Utf8(), "release");
  WriteFile(root, "bin/client.exe", std::string(5000, 'c'));
  WriteFile(root, "my docs/read me.txt", "hello");
  WriteFile(root, "empty.txt", "");
  WriteFile(root, "app/lib/a.jar", std::string(3000, 'a'));
  WriteFile(root, "app/lib/b.jar", "b");
  const TKey key(JoinPath(work.Utf8(), "key"));
  TPublishOptions options;
  options.ReleaseDir = root;
  options.Archives = {{"app/lib/libs.kivzip", {"*.jar"}}};
  options.SignKeyPath = key.secretPath;
  options.Release = 41;
  Publish(options);

  TFileHashList list;
  ASSERT_TRUE(LoadFileHashList(JoinPath(root, "SHA1SUMS"), list));
  const std::string text = ReadFile(root, kPublishedSizesName);
  std::vector<TPublishedSize> sizes;
  ASSERT_TRUE(ReadPublishedSizesText(text, sizes)) << text;
  TPublishedSizes published;
  published.Assign(sizes);
  // Files that travel alone, by their listed digest; the archive by the
  // digest its URL carries; the files inside it not at all.
  EXPECT_EQ(sizes.size(), 4u) << text;
  for (const TFileHash& entry : list) {
    SCOPED_TRACE(entry.FileName);
    EXPECT_EQ(published.LengthOf(entry.FileName, entry.Digest),
              entry.Archive.empty() ? static_cast<std::int64_t>(FileSizeOf(JoinPath(root, entry.FileName))) : -1);
  }
  EXPECT_EQ(published.LengthOf("app/lib/libs.kivzip", ArchiveDigest(list, "app/lib/libs.kivzip")),
            static_cast<std::int64_t>(FileSizeOf(JoinPath(root, "app/lib/libs.kivzip"))));
  // Never listed itself, and signed by the list's release.
  EXPECT_EQ(ReadFile(root, "SHA1SUMS").find("SHA1SUMS"), std::string::npos);
  const std::string signature = ReadFile(root, kPublishedSizesSignatureName);
  EXPECT_EQ(VerifyListSignature(text, signature, ParseMinisignPublicKey(key.publicLine)), 41u);
  EXPECT_THROW(VerifyListSignature(text + kDigest + " 1 x\n", signature, ParseMinisignPublicKey(key.publicLine)),
               EListSignatureError);

  // Unsigned again: the old signature would not match what it covers.
  options.SignKeyPath.clear();
  options.Release.reset();
  WriteFile(root, "bin/client.exe", "shorter");
  Publish(options);
  EXPECT_FALSE(FileExists(JoinPath(root, kPublishedSizesSignatureName)));
  ASSERT_TRUE(ReadPublishedSizesText(ReadFile(root, kPublishedSizesName), sizes));
  published.Assign(sizes);
  EXPECT_EQ(published.LengthOf("bin/client.exe", SHA1OfBuffer("shorter")), 7);
}

// Watches the staging folder from a thread of its own: the largest file seen
// there is what reached the disk (a lower bound: a look may come late, never
// early). On Windows a folder it is reading cannot be removed meanwhile, so
// the staging folder may outlive a run it watched.
class TLargestStagedFile {
 public:
  explicit TLargestStagedFile(const std::string& clientDir)
      : folder_(Utf8Path(JoinPath(clientDir, TStaging::kFolderName))), thread_([this] { Watch(); }) {}
  ~TLargestStagedFile() {
    stop_ = true;
    thread_.join();
  }
  std::uintmax_t Largest() const { return largest_; }

 private:
  void Watch() {
    while (!stop_) {
      std::error_code error;
      for (fs::recursive_directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        std::error_code sizeError;
        const std::uintmax_t size = it->is_regular_file(sizeError) ? it->file_size(sizeError) : 0;
        if (!sizeError) largest_ = std::max<std::uintmax_t>(largest_, size);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  fs::path folder_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uintmax_t> largest_{0};
  std::thread thread_;
};

class BoundedDownloadTest : public ServedSyncTest {
 protected:
  BoundedDownloadTest() : ServedSyncTest("bounded") {}
  void SetUp() override {
    ServedSyncTest::SetUp();
    sync.OnUpdateProgress = [this](TFileSinchronizer*, const std::string& text, std::int32_t) {
      texts.push_back(text);
    };
  }
  std::size_t TextsStartingWith(const std::string& prefix) const {
    return static_cast<std::size_t>(
        std::count_if(texts.begin(), texts.end(), [&](const std::string& text) { return text.rfind(prefix, 0) == 0; }));
  }
  bool Shown(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
  // Synchronises with BaseURL `url`; the message of the error it ends with,
  // checked to be of class E (none: "").
  template <class E>
  std::string FailingSync(const std::string& url) {
    try {
      sync.Synchronize(url, {}, localDir, proxy, "");
    } catch (const E& error) {
      return error.Message();
    } catch (const Exception& error) {
      ADD_FAILURE() << error.ClassName() << " " << error.Message();
      return "";
    }
    ADD_FAILURE() << "the synchronisation succeeded";
    return "";
  }
  std::string FaultRelease(const std::string& kind, std::int64_t size) const {
    return "http://127.0.0.1:" + testsupport::ServerEnv("KIV_FAULT_PORT") + "/release/" + kind + "/" +
           std::to_string(size);
  }

  std::vector<std::string> texts;
};

// The old release a failed update must leave as it was.
const std::string kOldContent = "the release before, whole";
// A read buffer of libcurl, and a decoded block of gzip, are far below this.
constexpr std::uintmax_t kReadBuffer = 64 * 1024;

TEST_F(BoundedDownloadTest, AnswersPastThePublishedLengthEndWithItsError) {
  constexpr std::int64_t kSize = 3 << 20;
  struct Case {
    const char* kind;
    const char* what;
  };
  const Case cases[] = {
      {"endless", "a body without a length that never ends"},
      {"gzipbomb", "about 2 MB of gzip that decode to 2 GiB"},
      {"huge", "an announced length of 50 GB"},
      {"longer", "a body of 1 MiB more, announced"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    texts.clear();
    WriteFile(localDir, "big.bin", kOldContent);
    std::string message;
    std::uintmax_t largest = 0;
    {
      const TLargestStagedFile watch(localDir);
      message = FailingSync<EPublishedLengthMismatch>(FaultRelease(c.kind, kSize));
      largest = watch.Largest();
    }
    EXPECT_EQ(message, FormatStr(FormatStr(sfilelongerthanpublished, "big.bin"), ByteCountText(kSize)));
    EXPECT_LE(largest, static_cast<std::uintmax_t>(kSize) + kReadBuffer);
    EXPECT_EQ(ReadFile(localDir, "big.bin"), kOldContent);
    // The server's fault: neither the list nor the file is fetched again.
    EXPECT_EQ(TextsStartingWith(srefetchinglist), 0u);
    EXPECT_EQ(TextsStartingWith(sdownloadingfile), 1u);
  }
  // The same release answered whole goes through, its progress in bytes.
  texts.clear();
  sync.Synchronize(FaultRelease("whole", kSize), {}, localDir, proxy, "");
  EXPECT_EQ(ReadFile(localDir, "big.bin").size(), static_cast<std::size_t>(kSize));
  EXPECT_TRUE(Shown(BytesDownloadedText(0, kSize)));
  EXPECT_TRUE(Shown(BytesDownloadedText(kSize, kSize)));
}

TEST_F(BoundedDownloadTest, WithoutPublishedLengthsADownloadStopsAtTheVolumesReserve) {
  std::uint64_t available = 0, total = 0;
  ASSERT_TRUE(VolumeSpaceOf(local.Utf8(), available, total));
  // A volume that filling would take long (and harm everyone else on it):
  // the reserve is set so that the free space ends a few megabytes ahead.
  constexpr std::uint64_t kRoom = 48 << 20;
  ASSERT_GT(available, kRoom);
  for (const char* kind : {"unpublished-endless", "unpublished-gzipbomb"}) {
    SCOPED_TRACE(kind);
    texts.clear();
    WriteFile(localDir, "big.bin", kOldContent);
    ASSERT_TRUE(VolumeSpaceOf(local.Utf8(), available, total));
    sync.VolumeReserveBytes = static_cast<std::int64_t>(available - kRoom);
    const std::string message = FailingSync<ENotEnoughSpace>(FaultRelease(kind, 1 << 20));
    EXPECT_NE(message.find("a publicação não informa o tamanho dos arquivos"), std::string::npos) << message;
    EXPECT_NE(message.find(ByteCountText(static_cast<std::uint64_t>(sync.VolumeReserveBytes))), std::string::npos)
        << message;
    EXPECT_EQ(TextsStartingWith(spublishedsizesnotused), 1u);
    EXPECT_EQ(ReadFile(localDir, "big.bin"), kOldContent);
    // Such a stop is not a publication in progress: nothing is fetched again.
    EXPECT_EQ(TextsStartingWith(srefetchinglist), 0u);
    EXPECT_EQ(TextsStartingWith(sdownloadingfile), 1u);
  }
}

// Files published by kivpublish and served by nginx, changed on the server
// after the publication.
TEST_F(BoundedDownloadTest, ServedFilesOfAnotherLengthThanPublishedAreRefused) {
  const std::string single(200000, 's');
  struct Case {
    const char* what;
    const char* file;
    std::function<std::string(const std::string&)> change;  // the published bytes -> the served ones
    bool longer;
  };
  const Case cases[] = {
      {"a file grown", "bin/client.exe", [](const std::string& bytes) { return bytes + "tail"; }, true},
      {"a file cut short", "bin/client.exe", [](const std::string& bytes) { return bytes.substr(0, 1000); }, false},
      {"an archive grown", "app/lib/libs.kivzip", [](const std::string& bytes) { return bytes + bytes; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    texts.clear();
    fs::remove_all(Utf8Path(localDir));
    fs::remove_all(Utf8Path(serverDir));
    WriteFile(serverDir, "bin/client.exe", single);
    WriteFile(serverDir, "app/lib/a.jar", std::string(70000, 'a'));
    TPublishOptions options;
    options.ReleaseDir = serverDir;
    options.Archives = {{"app/lib/libs.kivzip", {"*.jar"}}};
    Publish(options);
    const std::string published = ReadFile(serverDir, c.file);
    const std::string served = c.change(published);
    WriteFile(serverDir, c.file, served);
    const std::int64_t length = static_cast<std::int64_t>(published.size());
    const std::string message = FailingSync<EPublishedLengthMismatch>(baseURL);
    EXPECT_EQ(message, c.longer ? FormatStr(FormatStr(sfilelongerthanpublished, c.file), ByteCountText(length))
                                : FormatStr(FormatStr(FormatStr(sfileshorterthanpublished, c.file),
                                                      ByteCountText(served.size())),
                                            ByteCountText(length)));
    EXPECT_FALSE(fs::exists(Utf8Path(JoinPath(localDir, "bin/client.exe"))));
    EXPECT_EQ(TextsStartingWith(srefetchinglist), 0u);
  }
}

// With the publisher's key the lengths count only under a signature of the
// list's own release; otherwise the release is taken as one published
// without them.
TEST_F(BoundedDownloadTest, SignedLengthsAreTakenOnlyUnderTheListsSignature) {
  const TKey key(JoinPath(local.Utf8(), "key"));
  const std::string content(300000, 'x');
  struct Case {
    const char* what;
    std::function<void(std::uint64_t release)> tamper;  // of the publication of `release`
    bool used;
  };
  const auto publish = [&](std::uint64_t release) {
    WriteFile(serverDir, "bin/client.exe", content);
    TPublishOptions options;
    options.ReleaseDir = serverDir;
    options.SignKeyPath = key.secretPath;
    options.Release = release;
    Publish(options);
  };
  const std::string sizesPath = JoinPath(serverDir, kPublishedSizesName);
  const Case cases[] = {
      {"as published", [](std::uint64_t) {}, true},
      // A forged length of one byte would stop the download if it were believed.
      {"a length changed",
       [&](std::uint64_t) {
         WriteFile(sizesPath,
                   FormatPublishedSizeLine(TPublishedSize{SHA1OfBuffer(content), 1, "bin/client.exe"}) + "\n");
       },
       false},
      {"the signature of another release",
       [&](std::uint64_t release) {
         const std::string older = ReadFile(JoinPath(serverDir, kPublishedSizesSignatureName));
         publish(release + 1);
         WriteFile(JoinPath(serverDir, kPublishedSizesSignatureName), older);
       },
       false},
      {"no signature", [&](std::uint64_t) { fs::remove(Utf8Path(JoinPath(serverDir, kPublishedSizesSignatureName))); },
       false},
  };
  sync.UpdatePublicKey = key.publicLine;
  std::uint64_t release = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    texts.clear();
    fs::remove_all(Utf8Path(localDir));
    publish(release);
    c.tamper(release);
    release += 10;
    sync.Synchronize(baseURL, {}, localDir, proxy, "");
    EXPECT_EQ(ReadFile(localDir, "bin/client.exe"), content);
    EXPECT_EQ(TextsStartingWith(spublishedsizesnotused), c.used ? 0u : 1u);
    EXPECT_EQ(Shown(BytesDownloadedText(content.size(), content.size())), c.used);
  }
}

TEST_F(BoundedDownloadTest, TheSumOfTheLengthsMustFitBeforeTheFirstDownload) {
  // Lengths taken without a key as the list is: one that no volume holds
  // stops the update before a byte is fetched.
  WriteFile(serverDir, "a.bin", "a");
  WriteFile(serverDir, "b.bin", "b");
  TPublishOptions options;
  options.ReleaseDir = serverDir;
  Publish(options);
  constexpr std::int64_t kHuge = std::int64_t{1} << 58;  // 18 digits, the most a line holds
  WriteFile(JoinPath(serverDir, kPublishedSizesName),
            FormatPublishedSizeLine(TPublishedSize{SHA1OfBuffer("a"), kHuge, "a.bin"}) + "\n" +
                FormatPublishedSizeLine(TPublishedSize{SHA1OfBuffer("b"), kHuge, "b.bin"}) + "\n");
  const std::string message = FailingSync<ENotEnoughSpace>(baseURL);
  EXPECT_NE(message.find(ByteCountText(std::uint64_t{2} * kHuge)), std::string::npos) << message;
  EXPECT_EQ(TextsStartingWith(sdownloadingfile), 0u);
  EXPECT_FALSE(fs::exists(Utf8Path(JoinPath(localDir, "a.bin"))));
}

}  // namespace
}  // namespace kiv
