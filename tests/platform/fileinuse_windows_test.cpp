// Client files held by another program on Windows: a process that opened one
// without sharing keeps every rename over it and its deletion refused; after
// the time allowed the refusal is reported as that file in use, with its
// holders where the Restart Manager knows them. Under Wine the Restart
// Manager knows none (RmGetList answers with an empty list), and no owners
// are kept: that another user's read-only file is left as it is cannot be
// shown here.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>

#include "support/heldfile.h"
#include "platform/fileholders.h"
#include "platform/fileinuse.h"
#include "platform/fileretry.h"
#include "platform/folderhandle.h"
#include "platform/fspath.h"
#include "platform/windows/wide.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

class HeldFileWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testsupport::MakeTempFolder("heldfilewin");
    app = JoinPath(root, "app");
    testsupport::WriteFile(app, "client.dll", "old");
    testsupport::WriteFile(app, "client.dll.new", "new");
    testsupport::WriteFile(app, ".kivstaging/new/client.dll", "staged");
    target = JoinPath(app, "client.dll");
    top = TFolderHandle::OpenTop(app);
  }
  void TearDown() override {
    top = TFolderHandle();
    std::error_code error;
    fs::remove_all(Utf8Path(root), error);
  }
  std::string root, app, target;
  TFolderHandle top;
};

// Wine renames over a read-only file as if it were not (Windows refuses
// with ERROR_ACCESS_DENIED): the clearing is shown on the attribute itself.
TEST_F(HeldFileWindowsTest, TheUsersReadOnlyAttributeIsClearedThroughTheFolder) {
  struct TCase {
    const char* what;
    const char* name;
    DWORD attributes;  // set before; 0: none set (missing stays missing)
    bool cleared;
    DWORD after;
  };
  testsupport::WriteFile(app, "hidden.dll", "h");
  const TCase cases[] = {
      {"read-only", "client.dll", FILE_ATTRIBUTE_READONLY, true, FILE_ATTRIBUTE_NORMAL},
      {"read-only and hidden", "hidden.dll", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, true,
       FILE_ATTRIBUTE_HIDDEN},
      {"not read-only", "client.dll.new", FILE_ATTRIBUTE_NORMAL, false, FILE_ATTRIBUTE_NORMAL},
      {"missing", "missing.dll", 0, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring path = Widen(JoinPath(app, c.name));
    if (c.attributes) {
      ASSERT_TRUE(SetFileAttributesW(path.c_str(), c.attributes));
    }
    TFileBlock block = TFileBlock::InUse;
    EXPECT_EQ(ClearOwnReadOnly(top, c.name, block), c.cleared);
    EXPECT_EQ(block, TFileBlock::Unknown);
    if (c.attributes) {
      EXPECT_EQ(GetFileAttributesW(path.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
                c.after & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    }
  }
}

TEST_F(HeldFileWindowsTest, AFileHeldWithoutSharingIsReportedInUseAfterTheTimeAllowed) {
  struct TCase {
    const char* what;
    std::function<void()> step;
    // Through the folder's handles the cause is asked of the file itself:
    // a rename over a held file fails only as "access denied".
    bool causeTold;
  };
  const TCase cases[] = {
      {"renamed over", [&] { MoveReplacingRetrying(top, "client.dll.new", top, "client.dll", 300); }, true},
      {"moved over from the staging folder",
       [&] { MoveBelowReplacing(top, ".kivstaging/new/client.dll", "client.dll", 300); }, true},
      {"deleted", [&] { DeleteBelowOrRaise(top, "client.dll", 300); }, true},
      {"renamed over by name", [&] { MoveFileReplacingRetrying(JoinPath(app, "client.dll.new"), target, 300); },
       false},
  };
  {
    const testsupport::THeldFile held(target, JoinPath(root, "ready"));
    ASSERT_TRUE(held.Holding());
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.what);
      try {
        c.step();
        ADD_FAILURE() << "replaced or deleted while held";
      } catch (const EFileInUse& error) {
        EXPECT_EQ(error.Path(), target);
        if (c.causeTold) {
          EXPECT_EQ(error.Block(), TFileBlock::InUse) << error.Message();
        }
        // What the Restart Manager knows, when it knows anything, is the holder.
        for (const TFileHolder& holder : error.Holders()) EXPECT_EQ(holder.ProcessId, held.Id()) << holder.Name;
        std::cout << c.what << ": " << error.Holders().size() << " holder(s) known: " << error.Message() << "\n";
      }
    }
    EXPECT_FALSE(DeleteBelow(top, "client.dll", 0));
  }
  EXPECT_EQ(testsupport::ReadFile(target), "old");
  EXPECT_EQ(testsupport::ReadFile(app, "client.dll.new"), "new");
}

}  // namespace
}  // namespace kiv
