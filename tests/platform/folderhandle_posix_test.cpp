// The top folder reached through links that other users own: only root can
// make such a link here (CI runs as root), so the test is skipped otherwise.
// And what opening a file found in a shared folder takes for a plain file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/folderhandle.h"
#include "platform/fspath.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

class ForeignLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link owned by another user";
    root = testsupport::MakeTempFolder("foreignlink");
    testsupport::WriteFile(root, "victim/file.txt", "mine");
    testsupport::WriteFile(root, "real/app/client.jar", "client");
  }
  void TearDown() override {
    std::error_code error;
    if (!root.empty()) fs::remove_all(Utf8Path(root), error);
  }
  // A symbolic link `link` to `target` owned by another user.
  void PlantForeignLink(const std::string& link, const std::string& target) {
    fs::create_directory_symlink(Utf8Path(target), Utf8Path(link));
    ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
  }
  std::string root;
};

TEST_F(ForeignLinkTest, RefusesTheFolderOrAFolderOnTheWayWhenAnotherUserMadeTheLink) {
  struct TCase {
    const char* what;
    std::string link, target, open;
  };
  const TCase cases[] = {
      // The client folder itself renamed away and replaced by a link.
      {"the folder", JoinPath(root, "app"), JoinPath(root, "victim"), JoinPath(root, "app")},
      // A folder above it.
      {"a folder above", JoinPath(root, "up"), JoinPath(root, "real"), JoinPath(root, "up/app")},
  };
  for (const TCase& c : cases) {
    PlantForeignLink(c.link, c.target);
    try {
      TFolderHandle::OpenTop(c.open);
      ADD_FAILURE() << c.what << ": opened through another user's link";
    } catch (const ELinkedFolder& error) {
      EXPECT_NE(error.Message().find(c.link), std::string::npos) << error.Message();
    }
    fs::remove(Utf8Path(c.link));
  }
  // The same links made by the user (root here) are followed.
  fs::create_directory_symlink(Utf8Path(JoinPath(root, "real")), Utf8Path(JoinPath(root, "mine")));
  EXPECT_EQ(TFolderHandle::OpenTop(JoinPath(root, "mine/app")).KindOf("client.jar"), TPathKind::File);
}

TEST_F(ForeignLinkTest, ATrustedLinkLeadingThroughAnotherUsersLinkIsRefused) {
  PlantForeignLink(JoinPath(root, "planted"), JoinPath(root, "victim"));
  fs::create_directory_symlink(Utf8Path(JoinPath(root, "planted")), Utf8Path(JoinPath(root, "app")));
  EXPECT_THROW(TFolderHandle::OpenTop(JoinPath(root, "app")), ELinkedFolder);
}

// What another user may plant at a name the program reopens to go on
// writing: only a plain file with that one name is opened; a link, a hard
// link to a file elsewhere, a folder or a pipe is not.
TEST(OpenPlainFileTest, OpensOnlyAPlainFileWithOneName) {
  const std::string root = testsupport::MakeTempFolder("plainfile");
  testsupport::WriteFile(root, "outside.txt", "another user's");
  const TFolderHandle folder = TFolderHandle::OpenTop(root);
  struct TCase {
    const char* what;
    std::function<void(const std::string& path)> plant;
    bool opened;
  };
  const std::string outside = JoinPath(root, "outside.txt");
  const TCase cases[] = {
      {"nothing", [](const std::string&) {}, false},
      {"a plain file", [](const std::string& path) { testsupport::WriteFile(path, "start"); }, true},
      {"a link to a file", [&](const std::string& path) { fs::create_symlink(outside, path); }, false},
      {"a dangling link", [&](const std::string& path) { fs::create_symlink(JoinPath(root, "none"), path); }, false},
      {"a hard link", [&](const std::string& path) { fs::create_hard_link(outside, path); }, false},
      {"a folder", [](const std::string& path) { fs::create_directory(path); }, false},
      {"a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }, false},
  };
  int index = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "entry" + std::to_string(++index);
    c.plant(JoinPath(root, name));
    const std::unique_ptr<TFileStream> file = folder.OpenPlainFile(name);
    EXPECT_EQ(file != nullptr, c.opened);
    if (!file) continue;
    // Open at its start for reading, and for writing after what it holds.
    char head[5] = {};
    EXPECT_EQ(file->Read(head, sizeof head), sizeof head);
    file->Write("-more", 5);
    file->Close();
    EXPECT_EQ(testsupport::ReadFile(root, name), "start-more");
  }
  EXPECT_EQ(testsupport::ReadFile(outside), "another user's");
}

}  // namespace
}  // namespace kiv
