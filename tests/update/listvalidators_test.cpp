// The list's validators: which answers prove them strong, and that a client
// never keeps a list the server has replaced because of them: real nginx
// (whose entity tag is the list's time and size) and Python's http.server
// (dates only, no entity tag) of scripts/servers.sh.
#include "update/listvalidators.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/resources.h"
#include "platform/folderwriters.h"
#include "platform/fspath.h"
#include "platform/sha1.h"
#include "platform/userstate.h"
#include "publisher.h"
#include "servedsync.h"
#include "support/folderaccess.h"
#include "support/testsupport.h"
#include "update/listcopy.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(ListValidators, OnlyValidatorsTheAnswerProvesStrongAreKept) {
  const std::string date = "Date: Wed, 16 Dec 2026 12:00:00 GMT";
  const struct {
    const char* label;
    std::vector<std::string> headers;
    std::string etag, lastModified;
  } cases[] = {
      {"entity tag alone, as sent", {date, "ETag: W/\"abc\""}, "W/\"abc\"", ""},
      {"entity tag alone without a date", {"ETag: \"abc\""}, "\"abc\"", ""},
      {"modified 60 s before the answer",
       {date, "ETag: \"t-5\"", "Last-Modified: Wed, 16 Dec 2026 11:59:00 GMT"},
       "\"t-5\"",
       "Wed, 16 Dec 2026 11:59:00 GMT"},
      {"modified an hour before, dates only",
       {"last-modified: Wed, 16 Dec 2026 11:00:00 GMT", "date: " + date.substr(6)},
       "",
       "Wed, 16 Dec 2026 11:00:00 GMT"},
      {"obsolete date forms",
       {"Date: Wednesday, 16-Dec-26 12:00:00 GMT", "Last-Modified: Wed Dec 16 11:00:00 2026"},
       "",
       "Wed Dec 16 11:00:00 2026"},
      // The entity tag of such a server may be made of the date: both go.
      {"modified 59 s before the answer",
       {date, "ETag: \"t-5\"", "Last-Modified: Wed, 16 Dec 2026 11:59:01 GMT"},
       "",
       ""},
      {"modified in the second of the answer", {date, "Last-Modified: Wed, 16 Dec 2026 12:00:00 GMT"}, "", ""},
      {"modified after the answer", {date, "Last-Modified: Wed, 16 Dec 2026 13:00:00 GMT"}, "", ""},
      {"no date to compare with", {"ETag: \"t-5\"", "Last-Modified: Wed, 16 Dec 2026 11:00:00 GMT"}, "", ""},
      {"a date that does not read", {"Date: soon", "Last-Modified: Wed, 16 Dec 2026 11:00:00 GMT"}, "", ""},
      {"a modification date that does not read", {date, "ETag: \"x\"", "Last-Modified: yesterday"}, "", ""},
      {"no validators", {date, "Content-Length: 5"}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const TListValidators validators = ValidatorsOfAnswer(c.headers);
    EXPECT_EQ(validators.ETag, c.etag);
    EXPECT_EQ(validators.LastModified, c.lastModified);
  }
}

TEST(ListValidators, FileKeepsTheSourceAndAFileWithoutOneIsNotBound) {
  testsupport::TTempFolder folder("validators");
  const std::string path = JoinPath(folder.Utf8(), kListValidatorsName);
  const std::string source = ListSourceOf("http://user:secret@host/x/SHA1SUMS");
  EXPECT_EQ(source.size(), 40u);
  EXPECT_NE(source, ListSourceOf("http://user:secret@host/y/SHA1SUMS"));
  WriteListValidators(path, TListValidators{"\"e\"", "", std::string(40, 'a'), source});
  EXPECT_EQ(ReadFile(path).find("secret"), std::string::npos);
  EXPECT_EQ(ReadListValidators(path).Source, source);
  // As a launcher of the previous version wrote it.
  WriteFile(path, "ETag: \"e\"\nList: " + std::string(40, 'a') + "\n");
  EXPECT_EQ(ReadListValidators(path).Source, "");
}

class ListFetchTest : public ServedSyncTest {
 protected:
  ListFetchTest() : ServedSyncTest("listfetch") {}
  static void Publish(const std::string& folder) {
    TPublishOptions options;
    options.ReleaseDir = folder;
    kiv::Publish(options);
  }
  // Sets the list's modification time, as `touch -d` would.
  static void SetListTime(const std::string& folder, fs::file_time_type time) {
    fs::last_write_time(Utf8Path(JoinPath(folder, "SHA1SUMS")), time);
  }
  void Synchronize(const std::string& url) { sync.Synchronize(url, {}, localDir, proxy, ""); }
};

// nginx's entity tag is the list's time in seconds and its size: a client that
// fetched the list in the second a publication rewrote it (same size, only
// digests changed) holds validators that the next list matches too.
TEST_F(ListFetchTest, ReleasePublishedInTheSecondOfAFetchReachesTheClientAtItsNextStart) {
  const auto second = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now());
  WriteFile(serverDir, "a.txt", "one");
  Publish(serverDir);
  SetListTime(serverDir, second);
  Synchronize(baseURL);
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "one");

  // The next release, written in that same second.
  WriteFile(serverDir, "a.txt", "two");
  Publish(serverDir);
  SetListTime(serverDir, second);
  Synchronize(baseURL);
  EXPECT_FALSE(sync.Downloader().NotModified());
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "two");
  EXPECT_EQ(ReadFile(localDir, "SHA1SUMS"), ReadFile(serverDir, "SHA1SUMS"));

  // A list older than a minute is asked for conditionally, and the answer is "not modified".
  SetListTime(serverDir, second - std::chrono::minutes(5));
  Synchronize(baseURL);
  EXPECT_FALSE(sync.Downloader().NotModified());
  Synchronize(baseURL);
  EXPECT_TRUE(sync.Downloader().NotModified());
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "two");
}

// Python's http.server sends no entity tag and answers "not modified" to any
// list not newer than the date asked about: validators of another base URL
// would keep that URL's list for good.
TEST_F(ListFetchTest, ValidatorsOfOneBaseURLAreNeverSentToAnother) {
  const std::string port = testsupport::ServerEnv("KIV_PLAIN_PORT");
  testsupport::TServedFolder other("listfetch-other");
  ASSERT_TRUE(other.Available());
  const auto now = fs::file_time_type::clock::now();
  WriteFile(serverDir, "a.txt", "from the first server");
  Publish(serverDir);
  SetListTime(serverDir, now - std::chrono::hours(1));
  WriteFile(other.Path(), "b.txt", "from the second server");
  Publish(other.Path());
  SetListTime(other.Path(), now - std::chrono::hours(2));

  Synchronize("http://127.0.0.1:" + port + "/" + served.Name());
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "from the first server");
  const TListValidators kept = ReadListValidators(ListValidatorsPath(localDir));
  EXPECT_EQ(kept.ETag, "");
  EXPECT_NE(kept.LastModified, "") << "an hour-old list's date is a usable validator";

  Synchronize("http://127.0.0.1:" + port + "/" + other.Name());
  EXPECT_FALSE(sync.Downloader().NotModified());
  EXPECT_EQ(ReadFile(localDir, "b.txt"), "from the second server");
  EXPECT_FALSE(fs::exists(Utf8Path(JoinPath(localDir, "a.txt"))));
  EXPECT_EQ(ReadFile(localDir, "SHA1SUMS"), ReadFile(other.Path(), "SHA1SUMS"));
}

// Another user of a shared client folder replaces a client file, writes its
// digest into the folder's SHA1SUMS and validators that vouch for that list
// (nginx's answer to them is "not modified"). The launcher reuses only the
// user's own copy of the list: the file is replaced again and SHA1SUMS put back.
TEST_F(ListFetchTest, ListAndValidatorsPlantedInTheClientFolderAreNotBelieved) {
  using namespace std::chrono;
  WriteFile(serverDir, "a.txt", "one");
  Publish(serverDir);
  SetListTime(serverDir, fs::file_time_type::clock::from_sys(sys_seconds{sys_days{2024y / January / 2} + 3h}));
  Synchronize(baseURL);

  WriteFile(localDir, "a.txt", "planted");
  const std::string forged = FormatFileHashLine(TFileHash{"a.txt", SHA1OfBuffer("planted"), ""}) + "\n";
  WriteFile(localDir, "SHA1SUMS", forged);
  const std::string planted = "Last-Modified: Tue, 02 Jan 2024 03:00:00 GMT\nList: " +
                              SHA1ToHex(SHA1OfBuffer(forged)) + "\nSource: " + ListSourceOf(baseURL + "/SHA1SUMS") +
                              "\n";
  WriteFile(localDir, ".kivlistvalidators", planted);
  bool unchanged = false;
  sync.OnUpdateProgress = [&](TFileSinchronizer*, const std::string& text, std::int32_t) {
    unchanged = unchanged || text.find(slistunchanged) != std::string::npos;
  };
  Synchronize(baseURL);
  EXPECT_TRUE(unchanged) << "the server answered \"not modified\"";
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "one");
  EXPECT_EQ(ReadFile(localDir, "SHA1SUMS"), ReadFile(serverDir, "SHA1SUMS"));
  EXPECT_EQ(ReadFile(localDir, ".kivlistvalidators"), planted) << "neither read nor written";
}

// A state folder other users may write is no better than the client folder:
// nothing is kept there, and every list is fetched whole.
TEST_F(ListFetchTest, NoValidatorsWhereOtherUsersMayWriteTheStateFolder) {
  const std::string state = UserStateFolder(localDir);
  if (!testsupport::GiveToAnotherUser(state)) GTEST_SKIP() << "cannot give a folder to another user here";
  ASSERT_TRUE(OtherUsersMayWrite(state));
  WriteFile(serverDir, "a.txt", "one");
  Publish(serverDir);
  SetListTime(serverDir, fs::file_time_type::clock::now() - std::chrono::hours(1));
  for (int run = 0; run < 2; ++run) {
    Synchronize(baseURL);
    EXPECT_FALSE(sync.Downloader().NotModified()) << run;
  }
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "one");
  for (const std::string& kept : {std::string(kListValidatorsName), std::string(kUserListCopyName)})
    EXPECT_FALSE(fs::exists(Utf8Path(JoinPath(state, kept)))) << kept;
}

}  // namespace
}  // namespace kiv
