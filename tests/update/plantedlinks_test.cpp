// Links another user plants in a shared client folder, against the real
// nginx: the client folder itself replaced by a link, and every folder in it
// swapped for a link while an update runs, at each of its progress reports.
// Whatever the links lead to must come out untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/fileops.h"
#include "platform/folderhandle.h"
#include "platform/fspath.h"
#include "platform/paths.h"
#include "platform/sha1.h"
#include "publisher.h"
#include "servedsync.h"
#include "support/folderlink.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Every file below `folder` with its content, links not followed.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& file : ListFilesRecursive(folder)) files[file] = ReadFile(folder, file);
  return files;
}

void CopyFolder(const std::string& from, const std::string& to) {
  for (const std::string& file : ListFilesRecursive(from)) {
    ForceDirectories(ExtractFileDir(JoinPath(to, file)));
    ASSERT_TRUE(TryCopyFile(JoinPath(from, file), JoinPath(to, file))) << file;
  }
}

// An old release installed, a new one served: files change, come and go in
// several folders, a folder goes, and some files travel in an archive.
class PlantedLinksTest : public ServedSyncTest {
 protected:
  PlantedLinksTest() : ServedSyncTest("plantedlinks"), next("plantedlinks-next") {}

  void SetUp() override {
    ServedSyncTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(next.Available());
    for (const char* name : {"lib/a.jar", "lib/b.jar", "bin/x.dat", "data/old/y.dat", "conf/c.txt"})
      WriteFile(serverDir, name, std::string("old ") + name + "\n");
    for (const char* name : {"lib/a.jar", "lib/b.jar", "bin/x.dat", "bin/new.dat", "docs/readme.txt", "conf/c.txt"})
      WriteFile(next.Path(), name, std::string("new ") + name + "\n");
    for (testsupport::TServedFolder* release : {&served, &next}) {
      TPublishOptions options;
      options.ReleaseDir = release->Path();
      options.Archives.push_back(TArchiveSpec{"lib/libs.kivzip", {"lib/*.jar"}});
      Publish(options);
    }
    pristine = JoinPath(local.Utf8(), "pristine");
    sync.Synchronize(baseURL, {}, pristine, proxy, "");
    // Someone else's files, named as the release's are.
    outside = JoinPath(local.Utf8(), "outside");
    for (const char* name : {"a.jar", "b.jar", "x.dat", "y.dat", "new.dat", "readme.txt", "c.txt", "SHA1SUMS"})
      WriteFile(outside, name, std::string("someone else's ") + name + "\n");
    before = Snapshot(outside);
  }

  testsupport::TServedFolder next;
  std::string pristine, outside;
  std::map<std::string, std::string> before;
};

TEST_F(PlantedLinksTest, EveryFolderSwappedForALinkAtAnyReportLeavesWhatItLeadsToUntouched) {
  // The reports of an undisturbed update, counted first.
  int reports = 0;
  {
    const std::string client = JoinPath(local.Utf8(), "count");
    CopyFolder(pristine, client);
    TFileSinchronizer counting;
    counting.OnUpdateProgress = [&](TFileSinchronizer*, const std::string&, std::int32_t) { ++reports; };
    counting.Synchronize(next.URL(), {}, client, proxy, "");
    ASSERT_EQ(ReadFile(client, "docs/readme.txt"), "new docs/readme.txt\n");
  }
  ASSERT_GT(reports, 10);

  for (int at = 0; at < reports; ++at) {
    SCOPED_TRACE("swapped at report " + std::to_string(at));
    const std::string client = JoinPath(local.Utf8(), "client" + std::to_string(at));
    CopyFolder(pristine, client);
    std::vector<std::string> links;
    TFileSinchronizer attacked;
    attacked.FileRetryTimeoutMs = 0;
    int report = 0;
    attacked.OnUpdateProgress = [&](TFileSinchronizer*, const std::string&, std::int32_t) {
      if (report++ != at) return;
      // Every real folder there is at this moment, the staging folder and
      // what is in it included, deepest first, renamed aside and replaced
      // by a link to the other user's folder.
      std::vector<TFolderEntry> entries = ListEntriesRecursive(client);
      std::vector<std::string> folders;
      for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->Kind == TPathKind::Folder) folders.push_back(JoinPath(client, it->Name));
      links = testsupport::SwapFoldersForLinks(folders, outside);
    };
    try {
      attacked.Synchronize(next.URL(), {}, client, proxy, "");
    } catch (const Exception&) {
      // Failing is right; going through a link is not.
    }
    EXPECT_FALSE(links.empty());
    EXPECT_EQ(Snapshot(outside), before);
    testsupport::RemovePlantedLinks(links);
    if (Snapshot(outside) != before) break;  // one report is enough to read
  }
}

TEST_F(PlantedLinksTest, AClientFolderThatIsAnotherUsersLinkIsRefused) {
  const std::string client = JoinPath(local.Utf8(), "client");
  if (!testsupport::MakeForeignFolderLink(client, outside))
    GTEST_SKIP() << "a link of another user cannot be made here (needs root; Wine keeps no owners)";
  try {
    sync.Synchronize(next.URL(), {}, client, proxy, "");
    ADD_FAILURE() << "the update went through another user's link";
  } catch (const ELinkedFolder& error) {
    EXPECT_NE(error.Message().find(client), std::string::npos) << error.Message();
  }
  testsupport::RemovePlantedLink(client);
  EXPECT_EQ(Snapshot(outside), before);

  // The user's own link (an administrator's move to another drive) is taken.
  const std::string moved = JoinPath(local.Utf8(), "moved");
  CopyFolder(pristine, moved);
  ASSERT_TRUE(testsupport::MakeFolderLink(client, moved));
  sync.Synchronize(next.URL(), {}, client, proxy, "");
  EXPECT_EQ(ReadFile(moved, "docs/readme.txt"), "new docs/readme.txt\n");
  testsupport::RemovePlantedLink(client);
}

// Windows trims a trailing dot or blank from a name it is given without the
// verbatim form: a planted "a.jar." deleted as an unlisted file would take
// the listed "a.jar" with it, and "saves./slot1.dat" the user's ignored
// "saves/slot1.dat". Each is handled as itself.
TEST_F(PlantedLinksTest, NamesWindowsWouldTrimAreHandledAsThemselves) {
  const std::string client = JoinPath(local.Utf8(), "client");
  CopyFolder(pristine, client);
  WriteFile(client, "saves/slot1.dat", "the user's game\n");
  {
    // Planted through a handle: every other way of naming them trims them.
    const TFolderHandle top = TFolderHandle::OpenTop(client);
    for (const auto& [folder, name] : std::vector<std::pair<std::string, std::string>>{
             {"lib", "a.jar."}, {"lib", "b.jar "}, {"saves.", "slot1.dat"}, {"conf ", "c.txt"}}) {
      std::unique_ptr<TFileStream> file = top.MakeFolders(folder).CreateNew(name);
      file->Write("planted", 7);
      file->Close();
    }
  }
  sync.Synchronize(next.URL(), {"saves/*"}, client, proxy, "");
  EXPECT_EQ(ReadFile(client, "saves/slot1.dat"), "the user's game\n");
  for (const char* listed : {"lib/a.jar", "lib/b.jar", "conf/c.txt"})
    EXPECT_EQ(ReadFile(client, listed), std::string("new ") + listed + "\n") << listed;
  std::vector<std::string> files = ListFilesRecursive(client);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{".kivlock", "SHA1SUMS", "bin/new.dat", "bin/x.dat", "conf/c.txt", "docs/readme.txt",
                                             "lib/a.jar", "lib/b.jar", "saves/slot1.dat"}));
}

}  // namespace
}  // namespace kiv
