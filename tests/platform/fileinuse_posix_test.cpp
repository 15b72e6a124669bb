// Client files held or locked on POSIX: who holds one is found in /proc, and
// an immutable file (which only root can mark, and which no one renames over
// or deletes until the mark goes) is reported after the time allowed
// instead of being unmarked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "support/heldfile.h"
#include "platform/fileholders.h"
#include "platform/fileinuse.h"
#include "platform/folderhandle.h"
#include "platform/fspath.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

bool HeldBy(const std::vector<TFileHolder>& holders, TProcessId id) {
  return std::any_of(holders.begin(), holders.end(), [&](const TFileHolder& h) { return h.ProcessId == id; });
}

class HeldFilePosixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testsupport::MakeTempFolder("heldfile");
    app = JoinPath(root, "app");
    testsupport::WriteFile(app, "client.jar", "old");
    testsupport::WriteFile(app, "other.jar", "other");
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(Utf8Path(root), error);
  }
  std::string root, app;
};

TEST_F(HeldFilePosixTest, TheProcessHoldingAFileIsNamedByItsDescriptor) {
  const testsupport::THeldFile held(JoinPath(app, "client.jar"), JoinPath(root, "ready"));
  ASSERT_TRUE(held.Holding());
  struct TCase {
    const char* what;
    std::string path;
    bool held;
  };
  // Renamed while held: the descriptor is the file, whatever its name now.
  fs::rename(Utf8Path(JoinPath(app, "client.jar")), Utf8Path(JoinPath(app, "client.old")));
  testsupport::WriteFile(app, "client.jar", "new");
  const TCase cases[] = {
      {"the held file under its new name", JoinPath(app, "client.old"), true},
      {"a new file under the held one's old name", JoinPath(app, "client.jar"), false},
      {"a file no one holds", JoinPath(app, "other.jar"), false},
      {"a missing file", JoinPath(app, "missing.jar"), false},
      {"a folder", app, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<TFileHolder> holders = FileHolders(c.path);
    EXPECT_EQ(HeldBy(holders, held.Id()), c.held);
    for (const TFileHolder& holder : holders) {
      if (holder.ProcessId == held.Id()) {
        EXPECT_EQ(holder.Name, "kivclienthelper");
      }
    }
  }
}

// chattr +i on the file, as root may do; false where the file system has no
// such attribute.
bool SetImmutable(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

class ImmutableFileTest : public HeldFilePosixTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can mark a file immutable";
    HeldFilePosixTest::SetUp();
    testsupport::WriteFile(app, "client.jar.new", "new");
    target = JoinPath(app, "client.jar");
    if (!SetImmutable(target, true)) GTEST_SKIP() << "the file system here has no immutable attribute";
    top = TFolderHandle::OpenTop(app);
  }
  void TearDown() override {
    if (!target.empty()) SetImmutable(target, false);
    top = TFolderHandle();
    HeldFilePosixTest::TearDown();
  }
  std::string target;
  TFolderHandle top;
};

TEST_F(ImmutableFileTest, IsReportedAfterTheTimeAllowedAndLeftMarked) {
  struct TCase {
    const char* what;
    std::function<void()> step;
  };
  const TCase cases[] = {
      {"renamed over", [&] { MoveReplacingRetrying(top, "client.jar.new", top, "client.jar", 300); }},
      {"moved over from below", [&] { MoveBelowReplacing(top, "client.jar.new", "client.jar", 300); }},
      {"deleted", [&] { DeleteBelowOrRaise(top, "client.jar", 300); }},
  };
  // Held as well: the holder is named along with the mark.
  const testsupport::THeldFile held(target, JoinPath(root, "ready"));
  ASSERT_TRUE(held.Holding());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.step();
      ADD_FAILURE() << "replaced or deleted";
    } catch (const EFileInUse& error) {
      EXPECT_EQ(error.Path(), target);
      EXPECT_EQ(error.Block(), TFileBlock::Immutable);
      EXPECT_TRUE(HeldBy(error.Holders(), held.Id())) << error.Message();
      EXPECT_EQ(error.Code(), static_cast<unsigned long>(EPERM));
    }
  }
  EXPECT_FALSE(DeleteBelow(top, "client.jar", 0));
  EXPECT_EQ(testsupport::ReadFile(target), "old");
  EXPECT_EQ(testsupport::ReadFile(app, "client.jar.new"), "new");
  // The mark is the owner's to take away, not the launcher's.
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  int flags = 0;
  ASSERT_EQ(::ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
  ::close(fd);
  EXPECT_NE(flags & FS_IMMUTABLE_FL, 0);
}

// Caught where an OS error is caught: existing callers keep working.
TEST_F(ImmutableFileTest, IsAnOSErrorToThoseWhoCatchOne) {
  try {
    MoveBelowReplacing(top, "client.jar.new", "client.jar", 0);
    ADD_FAILURE() << "replaced";
  } catch (const EOSError& error) {
    EXPECT_EQ(error.ClassName(), "EFileInUse");
    EXPECT_NE(error.Message().find(target), std::string::npos) << error.Message();
  }
}

}  // namespace
}  // namespace kiv
