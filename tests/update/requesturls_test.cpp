// What the launcher asks the server for: one URL per content, the same for
// every client, so that a cache between may serve it, and a new URL for every
// new content. Checked in the test nginx's access log.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>

#include "platform/sha1.h"
#include "publisher.h"
#include "servedsync.h"
#include "support/testsupport.h"
#include "update/filesynchronizer.h"

namespace kiv {
namespace {

using testsupport::WriteFile;

TEST(RequestURLs, DigestParameterAndArchiveDigest) {
  const TSHA1Digest digest = SHA1OfBuffer("alpha");
  EXPECT_EQ(AddDigestParameter("http://h/a.txt", digest), "http://h/a.txt?i=" + SHA1ToHex(digest));
  EXPECT_EQ(AddDigestParameter("http://h/a.txt?x=1", digest), "http://h/a.txt?x=1&i=" + SHA1ToHex(digest));

  const TFileHashList list = {{"lib/a.jar", SHA1OfBuffer("a"), "lib/libs.kivzip"},
                              {"bin/x.exe", SHA1OfBuffer("x"), ""},
                              {"lib/b.jar", SHA1OfBuffer("b"), "lib/libs.kivzip"}};
  const std::string lines = FormatFileHashLine(list[0]) + "\n" + FormatFileHashLine(list[2]) + "\n";
  EXPECT_EQ(ArchiveDigest(list, "lib/libs.kivzip"), SHA1OfBuffer(lines));
  TFileHashList changed = list;
  changed[1].Digest = SHA1OfBuffer("y");  // a file the archive does not carry
  EXPECT_EQ(ArchiveDigest(changed, "lib/libs.kivzip"), ArchiveDigest(list, "lib/libs.kivzip"));
  changed[2].Digest = SHA1OfBuffer("c");  // one it carries
  EXPECT_NE(ArchiveDigest(changed, "lib/libs.kivzip"), ArchiveDigest(list, "lib/libs.kivzip"));
}

class RequestURLTest : public ServedSyncTest {
 protected:
  RequestURLTest() : ServedSyncTest("urls") {}
  // "<path>?<query>" of every request for the served folder in nginx's log, in order.
  std::vector<std::string> Requests() const {
    std::ifstream log(testsupport::HostPath(testsupport::ServerEnv("KIV_RUN") + "/nginx/access.log"));
    const std::regex request("\"GET /" + served.Name() + "/([^ ]*) HTTP");
    std::vector<std::string> found;
    std::smatch match;
    for (std::string line; std::getline(log, line);)
      if (std::regex_search(line, match, request)) found.push_back(match[1]);
    return found;
  }
};

TEST_F(RequestURLTest, FilesAndArchivesAreAskedForByTheirListedContent) {
  WriteFile(serverDir, "bin/client.exe", "client");
  WriteFile(serverDir, "app/lib/a.jar", "a");
  WriteFile(serverDir, "app/lib/b.jar", "b");
  TPublishOptions options;
  options.ReleaseDir = serverDir;
  options.Archives = {{"app/lib/libs.kivzip", {"*.jar"}}};
  Publish(options);
  TFileHashList list;
  ASSERT_TRUE(LoadFileHashList(JoinPath(serverDir, "SHA1SUMS"), list));

  sync.Synchronize(baseURL, {}, localDir, proxy, "");
  std::vector<std::string> first = Requests();
  // The list's request is the only one that varies: it carries the time when
  // there are no validators to revalidate with.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front().rfind("SHA1SUMS?i=", 0), 0u) << first.front();
  first.erase(first.begin());
  // So does the request of the published lengths, fetched fresh like the list.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front().rfind("SHA1SUMS.sizes?i=", 0), 0u) << first.front();
  first.erase(first.begin());
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first,
            (std::vector<std::string>{"app/lib/libs.kivzip?i=" + SHA1ToHex(ArchiveDigest(list, "app/lib/libs.kivzip")),
                                      "bin/client.exe?i=" + SHA1ToHex(SHA1OfBuffer("client"))}));

  // A second client asks for exactly the same files.
  const std::string firstLocal = localDir;
  localDir = JoinPath(local.Utf8(), "second");
  sync.Synchronize(baseURL, {}, localDir, proxy, "");
  std::vector<std::string> both = Requests();
  both.erase(std::remove_if(both.begin(), both.end(), [](const std::string& r) { return r.rfind("SHA1SUMS", 0) == 0; }),
             both.end());
  std::sort(both.begin(), both.end());
  ASSERT_EQ(both.size(), 4u);
  EXPECT_EQ(both[0], both[1]);
  EXPECT_EQ(both[2], both[3]);
}

}  // namespace
}  // namespace kiv
