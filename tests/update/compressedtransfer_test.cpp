// Compressed answers from the test nginx's TLS server, which serves the gzip
// copies kivpublish --precompress writes (gzip_static) and compresses the
// list as it sends it (scripts/servers.sh): what the downloader stores and
// verifies is always the decoded body, and an encoded body that decodes to
// more than the download may take is refused as it arrives.

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "platform/sha1.h"
#include "precompressor.h"
#include "support/testsupport.h"
#include "tlsserved.h"
#include "update/httpdownloader.h"
#include "update/staging.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;
using testsupport::ServerEnv;
using testsupport::ReadFile;
using testsupport::WriteFile;

// gzip -9 of `text`.
std::string Gzip(const std::string& text) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Text that compresses well, as most of a client's files do.
std::string Compressible(std::size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += "linha " + std::to_string(i % 977) + " de um arquivo do cliente\n";
  text.resize(size);
  return text;
}

class CompressedTransferTest : public TLSServedTest {
 protected:
  CompressedTransferTest() : TLSServedTest("gz") {}
  std::vector<std::string> LocalFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(local_.Path())) names.push_back(PathUtf8(entry.path().filename()));
    return names;
  }
};

// Each file is served from its stored gzip copy; the digest the list gives
// is the plain file's.
TEST_F(CompressedTransferTest, GzipCopyIsDecodedAndVerified) {
  const std::string plain = Compressible(300000);
  const std::string bomb(std::size_t{64} << 20, '\0');  // 64 MiB of zeros: about 64 KB of gzip
  struct Case {
    const char* name;
    std::string served;      // the plain file on the server
    std::string copy;        // its gzip copy
    std::int64_t sizeLimit;  // THTTPDownloader::SizeLimit
    bool refuseGrowth;       // OnDecodedGrowth raises
    const char* outcome;     // "stored", "mismatch", "refused"
  };
  const Case cases[] = {
      {"text.txt", plain, Gzip(plain), 0, false, "stored"},
      {"stale.txt", plain, Gzip(plain + "x"), 0, false, "mismatch"},
      {"limit.bin", "x", Gzip(bomb), 1 << 20, false, "refused"},
      {"room.bin", "x", Gzip(bomb), 0, true, "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(www_, c.name, c.served);
    WriteFile(www_, std::string(c.name) + ".gz", c.copy);
    downloader_.SizeLimit = c.sizeLimit;
    std::vector<std::int64_t> growth;
    downloader_.OnDecodedGrowth = [&](std::int64_t bytes) {
      growth.push_back(bytes);
      if (c.refuseGrowth && growth.size() > 1) throw ENotEnoughSpace("sem espaço");
    };
    TSHA1Digest actual{};
    const std::string target = Target(c.name);
    const std::string outcome = c.outcome;
    if (outcome == "refused") {
      EXPECT_ANY_THROW(downloader_.DownloadIfDigest(HTTPS(c.name), target, SHA1OfBuffer(c.served), actual));
      for (const std::string& name : LocalFiles())  // neither the target nor a temporary file
        EXPECT_EQ(name.find(c.name), std::string::npos) << name;
      EXPECT_LT(downloader_.CurrentBytes(), 16 << 20) << "the whole bomb was decoded before it was refused";
      if (c.refuseGrowth) {
        EXPECT_EQ(growth, (std::vector<std::int64_t>(2, THTTPDownloader::kDecodedCheckStep)));
      }
    } else {
      const bool matched = downloader_.DownloadIfDigest(HTTPS(c.name), target, SHA1OfBuffer(c.served), actual);
      EXPECT_EQ(matched, outcome == "stored");
      EXPECT_EQ(fs::exists(Utf8Path(target)), matched);
      if (matched) {
        EXPECT_EQ(ReadFile(target), plain);
      }
      // The decoded body passes the announced (encoded) length: one step agreed.
      EXPECT_EQ(growth, std::vector<std::int64_t>{THTTPDownloader::kDecodedCheckStep});
    }
    const std::vector<std::string> log = TLSLogLinesWith("/" + served_.Name() + "/" + c.name, 1);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("\"gzip\""), std::string::npos) << log.back();
  }
  downloader_.SizeLimit = 0;
  downloader_.OnDecodedGrowth = nullptr;
}

// The list comes compressed as it is sent; its bytes are the plain list's.
TEST_F(CompressedTransferTest, ListIsSentCompressedAndTakenDecoded) {
  const std::string list = Compressible(100000);
  WriteFile(www_, "SHA1SUMS", list);
  EXPECT_EQ(downloader_.DownloadToString(HTTPS("SHA1SUMS")), list);
  EXPECT_EQ(downloader_.GetHeaderField("Content-Encoding"), "gzip");
  EXPECT_LT(downloader_.CurrentBytes(), 200000);  // decoded body plus headers
}

// kivpublish --precompress: a copy beside each file that shrinks, none
// beside one that does not, and copies of an earlier run removed without it.
TEST_F(CompressedTransferTest, PrecompressKeepsOnlySmallerCopies) {
  const std::string text = Compressible(50000);
  std::string noise(50000, '\0');
  std::uint32_t state = 1;
  for (char& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  WriteFile(www_, "text.txt", text);
  WriteFile(www_, "noise.bin", noise);
  WriteFile(www_, "noise.bin.gz", "from an earlier publication");
  EXPECT_GT(WriteCompressedCopy(JoinPath(www_, "text.txt"), SHA1OfBuffer(text)), 0);
  EXPECT_EQ(WriteCompressedCopy(JoinPath(www_, "noise.bin"), SHA1OfBuffer(noise)), 0);
  EXPECT_TRUE(fs::exists(Utf8Path(JoinPath(www_, "text.txt.gz"))));
  EXPECT_FALSE(fs::exists(Utf8Path(JoinPath(www_, "noise.bin.gz"))));
  // A digest that is not the file's: the copy is not placed.
  EXPECT_ANY_THROW(WriteCompressedCopy(JoinPath(www_, "text.txt"), SHA1OfBuffer(noise)));
  TSHA1Digest actual{};
  EXPECT_TRUE(downloader_.DownloadIfDigest(HTTPS("text.txt"), Target("text.txt"), SHA1OfBuffer(text), actual));
  EXPECT_EQ(ReadFile(Target("text.txt")), text);
}

}  // namespace
}  // namespace kiv
