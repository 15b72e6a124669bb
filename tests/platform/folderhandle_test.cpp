// Folder handles against real folders and links planted inside the tree:
// natively symbolic links, under Wine Unix symbolic links shown as reparse
// points. Whatever a link leads to must come out of every step untouched.
#include "platform/folderhandle.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fileretry.h"
#include "platform/fspath.h"
#include "platform/oserror.h"
#include "support/folderlink.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

// Whether the name is there, a link counting as itself (not followed).
bool NameExists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(Utf8Path(path), error));
}

// root/app is the tree worked in; root/outside is another user's folder.
class FolderHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testsupport::MakeTempFolder("folderhandle");
    app = JoinPath(root, "app");
    outside = JoinPath(root, "outside");
    testsupport::WriteFile(outside, "secret.txt", "keep me");
    testsupport::WriteFile(outside, "deep/inner.txt", "keep me too");
    testsupport::WriteFile(app, "sub/a.txt", "a");
    testsupport::WriteFile(app, "sub/deeper/b.txt", "b");
    top = TFolderHandle::OpenTop(app);
  }
  void TearDown() override {
    top = TFolderHandle();
    for (const char* name : {"link", "sub", "sub/deeper", "sub/link", "aside/deeper"})
      testsupport::RemovePlantedLink(JoinPath(app, name));
    std::error_code error;
    fs::remove_all(Utf8Path(root), error);
  }
  void PlantLink(const std::string& relative) {
    ASSERT_TRUE(testsupport::MakeFolderLink(JoinPath(app, relative), outside)) << "cannot plant a link here";
  }
  // The folder `relative` renamed aside and a link to the outside folder put
  // in its place, as another user may do at any moment.
  void SwapForLink(const std::string& relative, const std::string& aside) {
    fs::rename(Utf8Path(JoinPath(app, relative)), Utf8Path(JoinPath(app, aside)));
    PlantLink(relative);
  }
  void ExpectOutsideWhole() const {
    EXPECT_EQ(testsupport::ReadFile(outside, "secret.txt"), "keep me");
    EXPECT_EQ(testsupport::ReadFile(outside, "deep/inner.txt"), "keep me too");
    EXPECT_EQ(ListFilesRecursive(outside).size(), 2u);
  }

  std::string root, app, outside;
  TFolderHandle top;
};

TEST_F(FolderHandleTest, WorksInRealFolders) {
  ASSERT_TRUE(top.Valid());
  EXPECT_EQ(KindBelow(top, "sub"), TPathKind::Folder);
  EXPECT_EQ(KindBelow(top, "sub/a.txt"), TPathKind::File);
  EXPECT_EQ(KindBelow(top, "sub/none"), TPathKind::None);
  EXPECT_EQ(KindBelow(top, "none/none"), TPathKind::None);

  std::unique_ptr<TFileStream> file = top.MakeFolders("new/folder").CreateNew("c.txt");
  file->Write("cc", 2);
  file->Close();
  EXPECT_EQ(testsupport::ReadFile(app, "new/folder/c.txt"), "cc");
  EXPECT_THROW(top.OpenFolder("new/folder").CreateNew("c.txt"), EFCreateError) << "an existing name is never reused";

  MoveBelowReplacing(top, "new/folder/c.txt", "sub/a.txt", 0);
  EXPECT_EQ(testsupport::ReadFile(app, "sub/a.txt"), "cc");
  MoveBelowReplacing(top, "sub/a.txt", "made/on/the/way.txt", 0);
  EXPECT_EQ(testsupport::ReadFile(app, "made/on/the/way.txt"), "cc");
  EXPECT_THROW(MoveBelowReplacing(top, "made/on/the/way.txt", "sub/deeper", 0), EOSError)
      << "a file never replaces a folder";

  EXPECT_TRUE(DeleteBelow(top, "made/on/the/way.txt", 0));
  EXPECT_TRUE(DeleteBelow(top, "made/on/the/way.txt", 0)) << "a missing file counts as deleted";
  EXPECT_FALSE(DeleteBelow(top, "sub/deeper", 0)) << "a folder is never deleted as a file";
  EXPECT_FALSE(RemoveEmptyFolderBelow(top, "sub/deeper")) << "not empty";
  EXPECT_TRUE(RemoveEmptyFolderBelow(top, "made/on/the"));
  EXPECT_TRUE(RemoveTreeBelow(top, "sub"));
  EXPECT_FALSE(NameExists(JoinPath(app, "sub")));
}

TEST_F(FolderHandleTest, ListsLikeTheWalkByName) {
  const std::vector<TFolderEntry> byHandle = ListBelow(top);
  const std::vector<TFolderEntry> byName = ListEntriesRecursive(app);
  ASSERT_EQ(byHandle.size(), byName.size());
  for (std::size_t i = 0; i < byName.size(); ++i) {
    EXPECT_EQ(byHandle[i].Name, byName[i].Name);
    EXPECT_EQ(byHandle[i].Kind, byName[i].Kind);
  }
}

TEST_F(FolderHandleTest, NeverEntersAPlantedLink) {
  PlantLink("link");
  EXPECT_EQ(top.KindOf("link"), TPathKind::Link);
  EXPECT_EQ(KindBelow(top, "link/secret.txt"), TPathKind::Link);
  try {
    top.OpenFolder("link");
    ADD_FAILURE() << "a link was opened as a folder";
  } catch (const EOSError& error) {
    EXPECT_TRUE(IsNotAFolderError(error.Code())) << error.Message();
  }
  EXPECT_THROW(top.MakeFolders("link/new"), EOSError);
  for (const TFolderEntry& entry : ListBelow(top))
    EXPECT_NE(entry.Name.rfind("link/", 0), 0u) << "entered the link: " << entry.Name;

  EXPECT_FALSE(DeleteBelow(top, "link/secret.txt", 0));
  EXPECT_FALSE(RemoveTreeBelow(top, "link/deep"));
  EXPECT_FALSE(RemoveEmptyFolderBelow(top, "link/deep"));
  EXPECT_THROW(MoveBelowReplacing(top, "sub/a.txt", "link/secret.txt", 0), EOSError);
  EXPECT_THROW(MoveBelowReplacing(top, "link/secret.txt", "stolen.txt", 0), EOSError);
  EXPECT_THROW(top.CreateNew("link"), EFCreateError);
  ExpectOutsideWhole();

  // The link itself goes, as a link (Wine cannot take a Unix link away).
  EXPECT_EQ(RemoveTreeBelow(top, "link"), !testsupport::PlantedLinksOutliveRemoval());
  ExpectOutsideWhole();
}

TEST_F(FolderHandleTest, AFolderSwappedForALinkAfterItWasOpenedIsNotFollowed) {
  // Held open before the swap: the handle still names the real folder, now
  // renamed aside, and the steps through it stay there.
  const TFolderHandle sub = top.OpenFolder("sub");
  const TFolderHandle deeper = top.OpenFolder("sub/deeper");
  SwapForLink("sub", "aside");
  // Wine looks a held folder up by the name it has now (a link): it refuses.
  const bool byHandle = !testsupport::PlantedLinksOutliveRemoval();
  unsigned long code = 0;
  EXPECT_EQ(deeper.TryDelete("b.txt", code), byHandle);
  EXPECT_EQ(sub.RemoveTree("deeper"), byHandle);
  // Opened after the swap, by the same names: refused.
  EXPECT_FALSE(DeleteBelow(top, "sub/secret.txt", 0));
  EXPECT_FALSE(RemoveTreeBelow(top, "sub/deep"));
  EXPECT_EQ(KindBelow(top, "sub/secret.txt"), TPathKind::Link);
  EXPECT_EQ(RemoveTreeBelow(top, "sub"), !testsupport::PlantedLinksOutliveRemoval()) << "the link goes as a link";
  ExpectOutsideWhole();
}

TEST_F(FolderHandleTest, RemovalOfATreeLeavesLinksInsideItAsLinks) {
  PlantLink("sub/link");
  const bool linksStay = testsupport::PlantedLinksOutliveRemoval();
  EXPECT_EQ(RemoveTreeBelow(top, "sub"), !linksStay);
  EXPECT_EQ(NameExists(JoinPath(app, "sub/link")), linksStay);
  EXPECT_FALSE(NameExists(JoinPath(app, "sub/a.txt")));
  ExpectOutsideWhole();
}

TEST_F(FolderHandleTest, OpensTheTopThroughTheUsersOwnLinkButNeverAFile) {
  // A link the user made himself (or an administrator) may stand for the
  // folder: a deliberate move to another drive keeps working.
  const std::string alias = JoinPath(root, "alias");
  ASSERT_TRUE(testsupport::MakeFolderLink(alias, app));
  const TFolderHandle through = TFolderHandle::OpenTop(alias);
  EXPECT_EQ(through.KindOf("sub"), TPathKind::Folder);
  testsupport::RemovePlantedLink(alias);

  try {
    TFolderHandle::OpenTop(JoinPath(app, "sub/a.txt"));
    ADD_FAILURE() << "a file was opened as a folder";
  } catch (const EOSError& error) {
    EXPECT_FALSE(IsFileNotFoundError(error.Code()));
  }
  try {
    TFolderHandle::OpenTop(JoinPath(root, "missing"));
    ADD_FAILURE() << "a missing folder was opened";
  } catch (const EOSError& error) {
    EXPECT_TRUE(IsFileNotFoundError(error.Code())) << error.Message();
  }
}

TEST(PathComponentsTest, RefusesWhatIsNoName) {
  EXPECT_EQ(PathComponents("a/b\\c"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(PathComponents("name. "), std::vector<std::string>{"name. "}) << "a name is taken as it stands";
  for (const char* bad : {"", "a//b", "/a", "a/", "./a", "a/../b", ".."}) EXPECT_THROW(PathComponents(bad), EOSError) << bad;
}

}  // namespace
}  // namespace kiv
