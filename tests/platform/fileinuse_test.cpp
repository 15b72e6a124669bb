// Client files that the system refuses to replace or delete at first: a
// read-only attribute on the user's own file is no reason to give up, and a
// refusal that has nothing to do with another program is not reported as a
// file in use.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/fileinuse.h"
#include "platform/folderhandle.h"
#include "platform/fspath.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

class ReplaceRefusedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testsupport::MakeTempFolder("replacerefused");
    app = JoinPath(root, "app");
    fs::create_directories(Utf8Path(app));
    top = TFolderHandle::OpenTop(app);
  }
  void TearDown() override {
    top = TFolderHandle();
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(Utf8Path(root), error))
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, error);
    fs::remove_all(Utf8Path(root), error);
  }
  // Windows: the read-only attribute; POSIX: no write permission for anyone.
  void MakeReadOnly(const std::string& relative) {
    const fs::path path = Utf8Path(JoinPath(app, relative));
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ASSERT_EQ(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
  }
  bool Exists(const std::string& relative) const {
    std::error_code error;
    return fs::exists(fs::symlink_status(Utf8Path(JoinPath(app, relative)), error));
  }
  std::string root, app;
  TFolderHandle top;
};

// Windows refuses to rename over a read-only file (ERROR_ACCESS_DENIED, see
// the Windows tests); the attribute of a file the user owns is cleared and
// the step done at once, without waiting out the time allowed.
TEST_F(ReplaceRefusedTest, AReadOnlyFileOfTheUserIsReplacedOrDeleted) {
  struct TCase {
    const char* what;
    const char* target;
    std::function<void()> step;
    const char* expected;  // the target's content afterwards; nullptr: gone
  };
  testsupport::WriteFile(app, "client.dll", "old");
  testsupport::WriteFile(app, "client.dll.new", "new");
  testsupport::WriteFile(app, "lib/x.dll", "old x");
  testsupport::WriteFile(app, ".kivstaging/new/lib/x.dll", "new x");
  testsupport::WriteFile(app, "lib/unused.dll", "unused");
  testsupport::WriteFile(app, "lib/unused2.dll", "unused");
  const TCase cases[] = {
      {"renamed over in its folder", "client.dll",
       [&] { MoveReplacingRetrying(top, "client.dll.new", top, "client.dll", 0); }, "new"},
      {"moved over from the staging folder", "lib/x.dll",
       [&] { MoveBelowReplacing(top, ".kivstaging/new/lib/x.dll", "lib/x.dll", 0); }, "new x"},
      {"deleted, raising when it stays", "lib/unused.dll", [&] { DeleteBelowOrRaise(top, "lib/unused.dll", 0); },
       nullptr},
      {"deleted", "lib/unused2.dll", [&] { EXPECT_TRUE(DeleteBelow(top, "lib/unused2.dll", 0)); }, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    MakeReadOnly(c.target);
    try {
      c.step();
    } catch (const EOSError& error) {
      ADD_FAILURE() << ErrorText(error);
    }
    if (c.expected)
      EXPECT_EQ(testsupport::ReadFile(app, c.target), c.expected);
    else
      EXPECT_FALSE(Exists(c.target));
  }
}

// What stands in the way but is no program holding a file: a folder where a
// file goes, a source that is missing. Told as what it is (EOSError), never
// as a file in use, also after the time allowed is over.
TEST_F(ReplaceRefusedTest, ARefusalThatIsNoFileInUseIsNotReportedAsOne) {
  struct TCase {
    const char* what;
    std::function<void()> step;
  };
  testsupport::WriteFile(app, "client.dll.new", "new");
  testsupport::WriteFile(app, "plugins/inside.txt", "x");
  const TCase cases[] = {
      {"a file moved over a folder", [&] { MoveReplacingRetrying(top, "client.dll.new", top, "plugins", 200); }},
      {"a folder deleted as a file", [&] { DeleteBelowOrRaise(top, "plugins", 200); }},
      {"a missing file moved", [&] { MoveReplacingRetrying(top, "missing.new", top, "client.dll", 200); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.step();
      ADD_FAILURE() << "no error";
    } catch (const EFileInUse& error) {
      ADD_FAILURE() << "reported as a file in use: " << error.Message();
    } catch (const EOSError&) {
    }
  }
  EXPECT_EQ(testsupport::ReadFile(app, "plugins/inside.txt"), "x");
  EXPECT_EQ(testsupport::ReadFile(app, "client.dll.new"), "new");
  // A missing file deleted is deleted.
  EXPECT_NO_THROW(DeleteBelowOrRaise(top, "missing/too.dll", 0));
}

}  // namespace
}  // namespace kiv
