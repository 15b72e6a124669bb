// Folder handles on Windows against real folders, links and names that the
// system's path normalisation would change. Under Wine a planted link is a
// Unix symbolic link, which Wine shows as a reparse point to lookups by path
// but follows on every open; the folder handles leave such a link alone
// there. Owners of links cannot be shown under Wine (it keeps none).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/fileretry.h"
#include "platform/folderhandle.h"
#include "platform/fspath.h"
#include "platform/oserror.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"
#include "support/folderlink.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) { return PathKind(path) != TPathKind::None; }

std::string Content(const std::string& path) {
  TFileStream stream(path, TFileStream::fmOpenRead);
  std::string text(static_cast<std::size_t>(stream.Size()), '\0');
  if (!text.empty()) stream.Read(text.data(), text.size());
  return text;
}

void Write(TFileStream& stream, const std::string& text) {
  stream.Write(text.data(), text.size());
  stream.Close();
}

std::vector<std::string> Names(const std::vector<TFolderEntry>& entries) {
  std::vector<std::string> names;
  for (const TFolderEntry& entry : entries) names.push_back(entry.Name);
  std::sort(names.begin(), names.end());
  return names;
}

// root/app is the client folder; root/outside someone else's folder that the
// link app/cache leads to.
class WinFolderHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testsupport::MakeTempFolder("winfolderhandle");
    app = JoinPath(root, "app");
    outside = JoinPath(root, "outside");
    testsupport::WriteFile(outside, "secret.txt", "keep me");
    testsupport::WriteFile(app, "a.txt", "a");
    testsupport::WriteFile(app, "sub/b.txt", "b");
    link = JoinPath(app, "cache");
    ASSERT_TRUE(testsupport::MakeFolderLink(link, outside)) << "cannot plant a link here";
    top = TFolderHandle::OpenTop(app);
  }
  void TearDown() override {
    top = TFolderHandle();
    testsupport::RemovePlantedLink(link);
    testsupport::RemovePlantedLink(JoinPath(app, "sub/inner"));
    std::error_code error;
    fs::remove_all(Utf8Path(root), error);
  }
  void ExpectOutsideIntact() {
    EXPECT_EQ(testsupport::ReadFile(outside, "secret.txt"), "keep me");
    EXPECT_EQ(Names(ListFolder(outside)), std::vector<std::string>{"secret.txt"});
  }
  std::string root, app, outside, link;
  TFolderHandle top;
};

TEST_F(WinFolderHandleTest, ALinkIsNeverEntered) {
  EXPECT_EQ(top.KindOf("cache"), TPathKind::Link);
  EXPECT_EQ(top.KindOf("sub"), TPathKind::Folder);
  EXPECT_EQ(top.KindOf("a.txt"), TPathKind::File);
  EXPECT_EQ(top.KindOf("none"), TPathKind::None);
  for (const char* relative : {"cache", "cache/deeper"}) {
    try {
      top.OpenFolder(relative);
      ADD_FAILURE() << relative << " was opened";
    } catch (const EOSError& error) {
      EXPECT_TRUE(IsNotAFolderError(error.Code())) << relative << ": " << error.Message();
    }
  }
  EXPECT_THROW(top.MakeFolders("cache/made"), EOSError);
  EXPECT_THROW(top.OpenFolder("a.txt"), EOSError);
  EXPECT_EQ(KindBelow(top, "cache/secret.txt"), TPathKind::Link);
  const std::vector<TFolderEntry> all = ListBelow(top);
  EXPECT_EQ(Names(all), (std::vector<std::string>{"a.txt", "cache", "sub", "sub/b.txt"}));
  EXPECT_THROW(MoveBelowReplacing(top, "a.txt", "cache/a.txt", 0), EOSError);
  EXPECT_FALSE(top.CreateFolder("cache"));
  ExpectOutsideIntact();
  EXPECT_EQ(testsupport::ReadFile(app, "a.txt"), "a");
}

TEST_F(WinFolderHandleTest, RemovalsTakeTheLinkItselfNeverWhatItLeadsTo) {
  ASSERT_TRUE(testsupport::MakeFolderLink(JoinPath(app, "sub/inner"), outside));
  const bool linksStay = testsupport::PlantedLinksOutliveRemoval();
  unsigned long code = 0;
  EXPECT_EQ(top.TryDelete("cache", code), !linksStay) << code;
  EXPECT_FALSE(top.RemoveEmptyFolder("cache"));
  ExpectOutsideIntact();
  // A tree holding a link: its real files go, the link at most itself.
  EXPECT_EQ(top.RemoveTree("sub"), !linksStay);
  ExpectOutsideIntact();
  EXPECT_FALSE(Exists(JoinPath(app, "sub/b.txt")));
  // Under Wine the link stays, and so does the folder holding it.
  EXPECT_EQ(top.KindOf("sub"), linksStay ? TPathKind::Folder : TPathKind::None);
  EXPECT_EQ(top.RemoveTree("cache"), !linksStay);
  ExpectOutsideIntact();
}

TEST_F(WinFolderHandleTest, RemovalsKeepToTheirKind) {
  unsigned long code = 0;
  // A real folder is no file to delete; a full one no empty folder.
  EXPECT_FALSE(top.TryDelete("sub", code));
  EXPECT_FALSE(top.RemoveEmptyFolder("sub"));
  EXPECT_EQ(top.KindOf("sub"), TPathKind::Folder);
  // Names of more than one component are refused, not resolved.
  for (const char* name : {"sub\\b.txt", "sub/b.txt", "..", ".", "", "a.txt:stream"}) {
    EXPECT_FALSE(top.TryDelete(name, code)) << name;
    EXPECT_EQ(code, InvalidNameErrorCode()) << name;
  }
  EXPECT_EQ(testsupport::ReadFile(app, "sub/b.txt"), "b");
  EXPECT_TRUE(top.TryDelete("none", code));  // missing counts as deleted
  EXPECT_TRUE(top.TryDelete("a.txt", code));
  EXPECT_FALSE(Exists(JoinPath(app, "a.txt")));
  // Read-only files go too (where the system has no flag to ignore the
  // attribute, it is cleared first).
  const std::string readOnly = JoinPath(app, "sub/ro.txt");
  testsupport::WriteFile(readOnly, "r");
  ASSERT_TRUE(SetFileAttributesW(WidePath(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
  {
    const TFolderHandle sub = top.OpenFolder("sub");
    EXPECT_TRUE(sub.TryDelete("ro.txt", code)) << code;
    EXPECT_FALSE(Exists(readOnly));
    EXPECT_TRUE(sub.TryDelete("b.txt", code));
  }
  // (Without POSIX semantics a folder goes when its last handle closes.)
  EXPECT_TRUE(top.RemoveEmptyFolder("sub"));
  EXPECT_EQ(top.KindOf("sub"), TPathKind::None);
  // A deep tree goes whole.
  testsupport::WriteFile(app, "tree/x/y/z.txt", "z");
  testsupport::WriteFile(app, "tree/x/w.txt", "w");
  EXPECT_TRUE(top.RemoveTree("tree"));
  EXPECT_FALSE(Exists(JoinPath(app, "tree")));
  EXPECT_TRUE(top.RemoveTree("tree"));  // nothing there
}

TEST_F(WinFolderHandleTest, NamesEndingInADotOrABlankAreThemselves) {
  testsupport::WriteFile(app, "core.jar", "real");
  for (const char* name : {"core.jar.", "core.jar "}) {
    std::unique_ptr<TFileStream> stream = top.CreateNew(name);
    EXPECT_EQ(stream->FileName(), JoinPath(app, name));
    Write(*stream, std::string("planted ") + name);
  }
  EXPECT_EQ(Names(top.List()), (std::vector<std::string>{"a.txt", "cache", "core.jar", "core.jar ", "core.jar.", "sub"}));
  EXPECT_EQ(Content(JoinPath(app, "core.jar.")), "planted core.jar.");
  top.MoveReplacing("core.jar.", top.MakeFolders("sub/dots."), "moved.");
  EXPECT_EQ(Content(JoinPath(app, "sub/dots./moved.")), "planted core.jar.");
  unsigned long code = 0;
  EXPECT_TRUE(top.TryDelete("core.jar ", code));
  EXPECT_EQ(testsupport::ReadFile(app, "core.jar"), "real");
  EXPECT_EQ(Names(top.List()), (std::vector<std::string>{"a.txt", "cache", "core.jar", "sub"}));
  EXPECT_TRUE(top.OpenFolder("sub").RemoveTree("dots."));
  EXPECT_EQ(Names(ListFolder(JoinPath(app, "sub"))), std::vector<std::string>{"b.txt"});
}

TEST_F(WinFolderHandleTest, CreateNewTakesOnlyAFreeName) {
  std::unique_ptr<TFileStream> stream = top.CreateNew("new.tmp");
  Write(*stream, "fresh");
  EXPECT_EQ(Content(JoinPath(app, "new.tmp")), "fresh");
  for (const char* taken : {"new.tmp", "a.txt", "sub", "cache"}) EXPECT_THROW(top.CreateNew(taken), EFCreateError) << taken;
  EXPECT_EQ(testsupport::ReadFile(app, "a.txt"), "a");
  ExpectOutsideIntact();
}

TEST_F(WinFolderHandleTest, MoveReplacesAFileNeverAFolder) {
  Write(*top.CreateNew("a.tmp"), "new a");
  top.MoveReplacing("a.tmp", top, "a.txt");
  EXPECT_EQ(testsupport::ReadFile(app, "a.txt"), "new a");
  EXPECT_EQ(top.KindOf("a.tmp"), TPathKind::None);
  // Into another folder, over a file a reader holds open (sharing deletion,
  // as the launcher's own readers do).
  const TFolderHandle sub = top.OpenFolder("sub");
  Write(*top.CreateNew("b.tmp"), "new b");
  {
    // POSIX semantics (Windows 10 on NTFS) replace it; the plain rename
    // class (Wine, FAT) refuses while it is open: then nothing has changed.
    const TWinHandle reader(CreateFileW(WidePath(JoinPath(app, "sub/b.txt")).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
    ASSERT_TRUE(reader.Valid());
    try {
      top.MoveReplacing("b.tmp", sub, "b.txt");
      EXPECT_EQ(top.KindOf("b.tmp"), TPathKind::None);
    } catch (const EOSError&) {
      EXPECT_EQ(testsupport::ReadFile(app, "sub/b.txt"), "b");
      EXPECT_EQ(testsupport::ReadFile(app, "b.tmp"), "new b");
    }
  }
  if (top.KindOf("b.tmp") != TPathKind::None) top.MoveReplacing("b.tmp", sub, "b.txt");
  EXPECT_EQ(testsupport::ReadFile(app, "sub/b.txt"), "new b");
  // A folder at the target stays, and so does the source.
  Write(*top.CreateNew("c.tmp"), "c");
  try {
    top.MoveReplacing("c.tmp", top, "sub");
    ADD_FAILURE() << "a folder was replaced";
  } catch (const EOSError& error) {
    EXPECT_NE(error.Code(), 0u);
  }
  EXPECT_EQ(top.KindOf("sub"), TPathKind::Folder);
  EXPECT_EQ(testsupport::ReadFile(app, "sub/b.txt"), "new b");
  EXPECT_EQ(testsupport::ReadFile(app, "c.tmp"), "c");
  // Neither a missing source nor a link is moved.
  EXPECT_THROW(top.MoveReplacing("none", top, "x"), EOSError);
  EXPECT_THROW(top.MoveReplacing("cache", top, "x"), EOSError);
  EXPECT_EQ(top.KindOf("x"), TPathKind::None);
  ExpectOutsideIntact();
}

TEST_F(WinFolderHandleTest, OpenTopNeedsAnExistingRealFolder) {
  struct TCase {
    std::string path;
    bool (*check)(unsigned long);
  };
  const TCase cases[] = {
      {JoinPath(app, "none"), &IsFileNotFoundError},
      {JoinPath(app, "none/deeper"), &IsFileNotFoundError},
      {JoinPath(app, "a.txt"), &IsNotAFolderError},
  };
  for (const TCase& c : cases) {
    try {
      TFolderHandle::OpenTop(c.path);
      ADD_FAILURE() << c.path << " was opened";
    } catch (const EOSError& error) {
      EXPECT_TRUE(c.check(error.Code())) << c.path << ": " << error.Message();
    }
  }
  // Any spelling of the same folder; a link of the user's own is followed.
  for (const std::string& path : {ToForwardSlashes(app) + "/", JoinPath(app, "sub/.."), Narrow(WidePath(app))}) {
    const TFolderHandle again = TFolderHandle::OpenTop(path);
    EXPECT_EQ(again.Path(), path);
    EXPECT_EQ(again.KindOf("a.txt"), TPathKind::File) << path;
  }
  const TFolderHandle through = TFolderHandle::OpenTop(link);
  EXPECT_EQ(Names(through.List()), std::vector<std::string>{"secret.txt"});
}

}  // namespace
}  // namespace kiv
