// The folder walk and removals against real folders and links: natively a
// symbolic link, under Wine a Unix symbolic link that Wine shows as a reparse
// point.
#include "platform/filewalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/fileidentity.h"
#include "platform/fileops.h"
#include "platform/fileretry.h"
#include "platform/filestream.h"
#include "platform/fspath.h"
#include "platform/sha1.h"
#include "support/folderlink.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(Utf8Path(path), error);
}

// root/app is the client folder; root/outside is someone else's folder that a
// link inside app leads to.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testsupport::MakeTempFolder("filewalk");
    app = JoinPath(root, "app");
    outside = JoinPath(root, "outside");
    testsupport::WriteFile(outside, "secret.txt", "keep me");
    testsupport::WriteFile(app, "sub/a.txt", "a");
    link = JoinPath(app, "cache");
    ASSERT_TRUE(testsupport::MakeFolderLink(link, outside)) << "cannot plant a link here";
  }
  void TearDown() override {
    // A tree removal of the standard library may follow links: they go first.
    testsupport::RemovePlantedLink(link);
    testsupport::RemovePlantedLink(JoinPath(app, "inner"));
    std::error_code error;
    fs::remove_all(Utf8Path(root), error);
  }
  std::string root, app, outside, link;
};

TEST_F(LinkTest, WalkNeitherListsNorEntersALinkToAFolder) {
  EXPECT_EQ(PathKind(link), TPathKind::Link);
  EXPECT_EQ(PathKind(JoinPath(app, "sub")), TPathKind::Folder);
  EXPECT_EQ(PathKind(JoinPath(app, "sub/a.txt")), TPathKind::File);
  EXPECT_EQ(PathKind(JoinPath(app, "none")), TPathKind::None);
  EXPECT_EQ(ListFilesRecursive(app), std::vector<std::string>{"sub/a.txt"});
  const std::vector<TFolderEntry> entries = ListEntriesRecursive(app);
  ASSERT_EQ(entries.size(), 3u);
  const auto linkEntry =
      std::find_if(entries.begin(), entries.end(), [](const TFolderEntry& entry) { return entry.Name == "cache"; });
  ASSERT_NE(linkEntry, entries.end());
  EXPECT_EQ(linkEntry->Kind, TPathKind::Link);
  // Sizes: only what lies in the folder itself.
  EXPECT_EQ(TreeSize(app), 1u);
  EXPECT_EQ(FileSizeOf(JoinPath(app, "sub/a.txt")), 1u);
  EXPECT_EQ(FileSizeOf(link), 0u);
  EXPECT_EQ(FileSizeOf(JoinPath(app, "sub")), 0u);
  EXPECT_EQ(TreeSize(link), 0u);
}

TEST_F(LinkTest, RemovalsTakeTheLinkNeverWhatItLeadsTo) {
  // A link removed by itself, and a folder holding a link removed as a tree.
  // Under Wine the link itself may stay; what it leads to survives everywhere.
  const bool linksStay = testsupport::PlantedLinksOutliveRemoval();
  RemoveTreeQuietly(link);
  if (!linksStay) {
    EXPECT_EQ(PathKind(link), TPathKind::None);
  }
  EXPECT_TRUE(Exists(JoinPath(outside, "secret.txt")));
  if (PathKind(link) == TPathKind::None) {
    ASSERT_TRUE(testsupport::MakeFolderLink(link, outside));
  }
  EXPECT_FALSE(RemoveEmptyFolder(link));
  RemoveTreeQuietly(app);
  if (!linksStay) {
    EXPECT_FALSE(Exists(app));
  }
  EXPECT_TRUE(Exists(JoinPath(outside, "secret.txt")));
}

TEST_F(LinkTest, WritesThroughALinkStayInsideOnlyWhenItLeadsInside) {
  EXPECT_TRUE(StaysInside(app, JoinPath(app, "sub/new/file.txt")));
  EXPECT_TRUE(StaysInside(app, JoinPath(app, "fresh/file.txt")));
  EXPECT_FALSE(StaysInside(app, JoinPath(app, "cache/secret.txt")));
  EXPECT_FALSE(StaysInside(app, JoinPath(app, "cache/deeper/new.txt")));
  EXPECT_FALSE(StaysInside(app, JoinPath(root, "elsewhere.txt")));
  const std::string inner = JoinPath(app, "inner");
  ASSERT_TRUE(testsupport::MakeFolderLink(inner, JoinPath(app, "sub")));
  EXPECT_TRUE(StaysInside(app, JoinPath(inner, "a.txt")));
  const bool removed = RemoveLink(inner);
  if (!testsupport::PlantedLinksOutliveRemoval()) {
    EXPECT_TRUE(removed);
  }
  EXPECT_TRUE(Exists(JoinPath(app, "sub/a.txt")));
}

// The one comparison key of relative paths: either delimiter, letter case
// only where the file system ignores it.
TEST(FileNameKey, SameNameSameKey) {
  const bool ignoresCase = PathDelim == '\\';
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"sub/a.txt", "sub\\a.txt", true},
      {"sub/a.txt", "sub/a.txt", true},
      {"sub/a.txt", "sub/b.txt", false},
      {"Sub/A.TXT", "sub/a.txt", ignoresCase},
      {"pasta/ação.txt", "PASTA\\AÇÃO.TXT", ignoresCase},
      {"a/b", "a/b/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FileNameKey(c.a) == FileNameKey(c.b), c.same) << c.a << " | " << c.b;
  EXPECT_EQ(FileNameKey("a\\b\\c").find('\\'), std::string::npos);
}

// The part of a path below a folder, in the engine's form; nothing for a path
// that only shares the folder's first letters.
TEST(RelativeBelow, OnlyPathsStrictlyBelowTheFolder) {
  const bool ignoresCase = PathDelim == '\\';
  const struct {
    const char* folder;
    const char* path;
    std::string relative;
  } cases[] = {
      {"C:\\KIV\\app", "C:\\KIV\\app\\log\\kiv.log", "log/kiv.log"},
      {"/opt/kiv/app/", "/opt/kiv/app/log/kiv.log", "log/kiv.log"},
      {"/opt/kiv/app", "/opt/kiv/app", ""},
      {"/opt/kiv/app", "/opt/kiv/app/", ""},
      {"/opt/kiv/app", "/opt/kiv/app2/kiv.log", ""},
      {"/opt/kiv/app", "/opt/kiv/kiv.log", ""},
      {"", "/kiv.log", ""},
      {"/opt/KIV/Ação", "/opt/kiv/ação/log/x.log", ignoresCase ? "log/x.log" : ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RelativeBelow(c.folder, c.path), c.relative) << c.folder << " | " << c.path;
}

// The facts a walk gives are those of each file, read without opening it:
// equal to what the file itself says, for files at every depth; none for
// folders.
TEST(FileFacts, WalkGivesEveryFilesFacts) {
  const testsupport::TTempFolder temp("walkfacts");
  const std::string root = temp.Utf8();
  const struct {
    const char* name;
    std::string content;
  } files[] = {{"top.bin", "1"}, {"a/mid.bin", std::string(70000, 'm')}, {"a/b/c/deep.bin", ""}};
  for (const auto& f : files) testsupport::WriteFile(root, f.name, f.content);
  std::size_t seen = 0;
  for (const TFolderEntry& entry : ListEntriesRecursive(root, TListing::Facts)) {
    SCOPED_TRACE(entry.Name);
    if (entry.Kind == TPathKind::Folder) {
      EXPECT_FALSE(entry.HasFacts);
      continue;
    }
    ASSERT_EQ(entry.Kind, TPathKind::File);
    ASSERT_TRUE(entry.HasFacts);
    ++seen;
    TFileFacts own;
    ASSERT_TRUE(ReadFileFacts(JoinPath(root, entry.Name), own));
    for (const auto& f : files) {
      if (entry.Name == f.name) {
        EXPECT_EQ(entry.Facts.Size, f.content.size());
      }
    }
    EXPECT_EQ(entry.Facts.Size, own.Size);
    EXPECT_EQ(entry.Facts.WriteTime, own.WriteTime);
    EXPECT_EQ(entry.Facts.ChangeTime, own.ChangeTime);
    EXPECT_EQ(entry.Facts.Volume, own.Volume);
    EXPECT_EQ(entry.Facts.Index, own.Index);
    // The stamp comes with the listing only where the system keeps it there.
    if (ListingsCarryChangeStamps()) {
      EXPECT_EQ(entry.Facts.ChangeStamp, own.ChangeStamp);
    } else {
      EXPECT_EQ(entry.Facts.ChangeStamp, 0u);
    }
  }
  EXPECT_EQ(seen, std::size(files));
}

// A path far beyond MAX_PATH: created, written, hashed, walked, moved, copied, deleted.
TEST(LongPath, FileOperationsPastMaxPath) {
  const std::string root = testsupport::MakeTempFolder("longpath");
  std::string folder = root;
  // Past 300 whatever the length of the temporary folder's own name (it carries the process id).
  while (folder.size() < 300) folder = JoinPath(folder, "pasta-com-nome-comprido-" + std::to_string(folder.size()));
  const std::string file = JoinPath(folder, "arquivo.txt");
  ASSERT_GT(file.size(), 300u);
  ASSERT_TRUE(ForceDirectories(folder));
  EXPECT_TRUE(DirectoryExists(folder));
  {
    TFileStream stream(file + ".tmp", TFileStream::fmCreate);
    stream.Write("conteudo", 8);
  }
  MoveFileReplacing(file + ".tmp", file);
  EXPECT_TRUE(FileExists(file));
  EXPECT_EQ(SHA1OfFile(file), SHA1OfBuffer("conteudo"));
  // Its facts, by its path and from its folder's listing: a file whose facts
  // cannot be read would be hashed or downloaded at every start.
  TFileFacts facts;
  ASSERT_TRUE(ReadFileFacts(file, facts));
  EXPECT_EQ(facts.Size, 8u);
  std::uint64_t stamp = 0;
  EXPECT_NE(ReadChangeStamp(file, stamp), TChangeStamp::Failed);
  const std::vector<TFolderEntry> listed = ListFolder(folder, TListing::Facts);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0].HasFacts);
  EXPECT_EQ(listed[0].Facts.Size, 8u);
  EXPECT_EQ(listed[0].Facts.Index, facts.Index);
  const std::vector<std::string> files = ListFilesRecursive(root);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(JoinPath(root, files[0]), file);
  EXPECT_TRUE(TryCopyFile(file, file + ".copy"));
  EXPECT_EQ(SHA1OfFile(file + ".copy"), SHA1OfBuffer("conteudo"));
  EXPECT_FALSE(TryCopyFile(file + ".none", file + ".copy"));
  EXPECT_TRUE(DeleteFileRetrying(file + ".copy", 0));
  EXPECT_TRUE(DeleteFileRetrying(file, 0));
  EXPECT_FALSE(FileExists(file));
  RemoveTreeQuietly(root);
  EXPECT_EQ(PathKind(root), TPathKind::None);
}

}  // namespace
}  // namespace kiv
