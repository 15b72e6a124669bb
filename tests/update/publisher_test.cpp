// The publish tool's library: what it writes is what the launcher reads.
#include "publisher.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/filewalk.h"
#include "platform/folderlinkswitch.h"
#include "platform/fspath.h"
#include "platform/sha1.h"
#include "support/testsupport.h"
#include "update/filecomparation.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

class PublisherTest : public ::testing::Test {
 protected:
  void SetUp() override { options.ReleaseDir = release.Utf8(); }
  void Write(const std::string& relative, const std::string& content) {
    testsupport::WriteFile(options.ReleaseDir, relative, content);
  }
  std::string Read(const std::string& relative) { return testsupport::ReadFile(options.ReleaseDir, relative); }
  testsupport::TTempFolder release{"pub"};
  TPublishOptions options;
};

TEST_F(PublisherTest, WritesListVersionAndArchives) {
  Write("bin/client.exe", "exe");
  Write("app/lib/a.jar", "a");
  Write("app/lib/B.JAR", "b");
  Write("app/lib/old.kivzip", "left from an earlier run");
  options.Archives = {{"app/lib/libs.kivzip", {"*.jar"}}};
  const TPublishSummary summary = Publish(options);
  EXPECT_EQ(summary.Files, 3u);
  EXPECT_EQ(summary.ArchivedFiles, 2u);
  EXPECT_EQ(Read("SHA1SUMS"), SHA1ToHex(SHA1OfBuffer("b")) + "  app/lib/B.JAR@kiv@app/lib/libs.kivzip\n" +
                                  SHA1ToHex(SHA1OfBuffer("a")) + "  app/lib/a.jar@kiv@app/lib/libs.kivzip\n" +
                                  SHA1ToHex(SHA1OfBuffer("exe")) + "  bin/client.exe\n");
  EXPECT_EQ(Read("VERSAOINFO"), "launcherVersion1.0\n");
  EXPECT_TRUE(IsLauncherVersionCurrent(JoinPath(options.ReleaseDir, "VERSAOINFO")));
  EXPECT_TRUE(fs::exists(Utf8Path(JoinPath(options.ReleaseDir, "app/lib/libs.kivzip"))));
  // A second run over its own output gives the same list.
  const std::string list = Read("SHA1SUMS");
  Publish(options);
  EXPECT_EQ(Read("SHA1SUMS"), list);
}

// --precompress: gzip copies beside the files that travel alone and shrink,
// never listed; a run without it removes copies that would go stale.
TEST_F(PublisherTest, PrecompressWritesCopiesTheListNeverNames) {
  const std::string text(40000, 't');
  Write("conf/app.xml", text);
  Write("bin/tiny.dat", "x");  // gzip would make it larger
  Write("app/lib/a.jar", text);
  Write("data.tar.gz", "a release file that merely ends in .gz");
  options.Archives = {{"app/lib/libs.kivzip", {"*.jar"}}};
  options.Precompress = true;
  const TPublishSummary summary = Publish(options);
  const std::string list = Read("SHA1SUMS");
  EXPECT_EQ(summary.Files, 4u);
  EXPECT_EQ(summary.CompressedCopies, 1u);
  EXPECT_TRUE(fs::exists(Utf8Path(JoinPath(options.ReleaseDir, "conf/app.xml.gz"))));
  EXPECT_FALSE(fs::exists(Utf8Path(JoinPath(options.ReleaseDir, "bin/tiny.dat.gz"))));
  EXPECT_FALSE(fs::exists(Utf8Path(JoinPath(options.ReleaseDir, "app/lib/a.jar.gz"))));  // comes in the archive
  EXPECT_EQ(list.find(".xml.gz"), std::string::npos);
  EXPECT_NE(list.find("  data.tar.gz\n"), std::string::npos);

  // Published again: the same list, the copy rewritten, not listed.
  Publish(options);
  EXPECT_EQ(Read("SHA1SUMS"), list);
  // Without --precompress the copy goes, the list stays.
  options.Precompress = false;
  Write("conf/app.xml", text + "changed");
  Publish(options);
  EXPECT_FALSE(fs::exists(Utf8Path(JoinPath(options.ReleaseDir, "conf/app.xml.gz"))));
  EXPECT_EQ(Read("SHA1SUMS").find(".xml.gz"), std::string::npos);
  EXPECT_TRUE(fs::exists(Utf8Path(JoinPath(options.ReleaseDir, "data.tar.gz"))));
}

TEST_F(PublisherTest, RefusesWhatTheLauncherWouldRefuse) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<TArchiveSpec> archives;
  } cases[] = {
      {"marker in a name", {{"a@kiv@b", "x"}}, {}},
      {"names differing only in case", {{"a.txt", "1"}, {"A.TXT", "2"}}, {}},
      {"archive outside the folder tree", {{"a.txt", "1"}}, {{"../x.kivzip", {"*"}}}},
      {"archive name without .kivzip", {{"a.txt", "1"}}, {{"x.zip", {"*"}}}},
      {"file not below the archive's folder", {{"a.txt", "1"}}, {{"lib/x.kivzip", {"*.txt"}}}},
      {"archive without files", {{"a.txt", "1"}}, {{"x.kivzip", {"*.jar"}}}},
      {"empty release", {}, {}},
      {"reserved device name", {{"lib/aux.h", "x"}}, {}},
      {"reserved device name with a blank", {{"Nul .txt", "x"}}, {}},
      {"archive named after a device", {{"a.txt", "1"}}, {{"con.kivzip", {"*"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.files.size() == 2 && FileNameKey("a") == FileNameKey("A")) continue;  // the system cannot hold both
    // Windows cannot even create a file of a device's name.
    if (PathDelim == '\\' && !c.files.empty() && !WindowsNameReason(c.files[0].first).Empty()) continue;
    TearDown();
    SetUp();
    for (const auto& [file, content] : c.files) Write(file, content);
    options.Archives = c.archives;
    EXPECT_THROW(Publish(options), Exception);
    EXPECT_FALSE(fs::exists(Utf8Path(JoinPath(options.ReleaseDir, "SHA1SUMS"))));
  }
}

// A release built in a folder of its own beside the served one: the served
// link switches to it in one rename once everything is written and checked.
TEST(PublishLive, SwitchesTheServedLinkToTheNewRelease) {
  testsupport::TTempFolder top("live");
  const std::string link = JoinPath(top.Utf8(), "current");
  const std::string first = JoinPath(top.Utf8(), "r1"), second = JoinPath(top.Utf8(), "r2");
  testsupport::WriteFile(first, "a.txt", "one");
  testsupport::WriteFile(second, "a.txt", "two");
  TPublishOptions options;
  options.LiveLink = link;
  options.ReleaseDir = first;
  if (!CanSwitchFolderLinks()) {
    try {
      Publish(options);
      ADD_FAILURE() << "published";
    } catch (const EPublishError& error) {
      EXPECT_NE(error.Message().find("Windows"), std::string::npos) << error.Message();
    }
    EXPECT_FALSE(fs::exists(Utf8Path(JoinPath(first, "SHA1SUMS"))));
    return;
  }
  Publish(options);  // the link did not exist yet
  EXPECT_EQ(testsupport::ReadFile(JoinPath(link, "a.txt")), "one");
  options.ReleaseDir = second;
  Publish(options);
  EXPECT_EQ(FolderLinkTarget(link), RealPath(second));
  EXPECT_EQ(testsupport::ReadFile(JoinPath(link, "SHA1SUMS")), testsupport::ReadFile(JoinPath(second, "SHA1SUMS")));
  EXPECT_EQ(testsupport::ReadFile(JoinPath(link, "a.txt")), "two");
  EXPECT_EQ(ListFolder(top.Utf8()).size(), 3u) << "a temporary link was left";

  // Refused before anything is written: the folder the link already serves,
  // and a served path that is a real folder.
  testsupport::WriteFile(second, "b.txt", "new");
  EXPECT_THROW(Publish(options), EPublishError);
  const std::string real = JoinPath(top.Utf8(), "real");
  testsupport::WriteFile(real, "x.txt", "x");
  options.LiveLink = real;
  options.ReleaseDir = first;
  testsupport::WriteFile(first, "c.txt", "c");
  EXPECT_THROW(Publish(options), EPublishError);
  EXPECT_EQ(testsupport::ReadFile(JoinPath(second, "SHA1SUMS")).find("b.txt"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(JoinPath(first, "SHA1SUMS")).find("c.txt"), std::string::npos);
  EXPECT_EQ(FolderLinkTarget(link), RealPath(second));
}

}  // namespace
}  // namespace kiv
