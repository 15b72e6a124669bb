// A new launcher put in place of the installed one, as the setup does over an
// installation: whatever stands at the name, a launcher that runs (Windows
// only lets its name be renamed, not replaced), and one nothing may move.
#include "update/launcherreplacement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/childprocess.h"
#include "platform/fileinuse.h"
#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "platform/oserror.h"
#include "platform/sleep.h"
#include "support/heldfile.h"
#include "support/immutablefile.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr char kName[] = "kiv-launcher.exe";
constexpr char kStaged[] = "kiv-launcher.exe.kivtmp";

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(Utf8Path(path), error);
}

TEST(LauncherReplacement, TheNewLauncherTakesTheNameWhateverStoodThere) {
  struct TCase {
    const char* what;
    bool launcher;  // an installed launcher stands at the name
    bool readOnly;  // ... marked read-only
    bool aside;     // an earlier swap left its executable aside
  };
  const TCase cases[] = {
      {"no launcher yet", false, false, false},
      {"a launcher that does not run", true, false, false},
      {"a read-only launcher", true, true, false},
      {"a launcher beside the one an earlier swap put aside", true, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const testsupport::TTempFolder root("launcherplace");
    const std::string dir = root.Utf8();
    const std::string aside = JoinPath(dir, LauncherAsideName(kName));
    if (c.launcher) WriteFile(dir, kName, "old build");
    if (c.readOnly) fs::permissions(Utf8Path(JoinPath(dir, kName)), fs::perms::owner_read | fs::perms::group_read);
    if (c.aside) WriteFile(aside, "the build before");
    WriteFile(dir, kStaged, "new build");

    const TFolderHandle folder = TFolderHandle::OpenTop(dir);
    EXPECT_FALSE(PlaceLauncherExecutable(folder, kStaged, kName, 0)) << "moved aside what could be replaced";
    EXPECT_EQ(ReadFile(dir, kName), "new build");
    EXPECT_FALSE(Exists(JoinPath(dir, kStaged)));
    // An earlier swap's leftover, which nothing runs, goes with it.
    EXPECT_FALSE(Exists(aside));
  }
}

// The installed launcher runs (as it does beside its client): the new one
// takes the name, the old one keeps running under the aside name on Windows.
TEST(LauncherReplacement, ARunningLauncherKeepsRunningAndTheNewOneTakesItsName) {
  const testsupport::TTempFolder root("launcherrunning");
  const std::string dir = root.Utf8();
  const std::string installed = JoinPath(dir, kName);
  fs::copy_file(Utf8Path(testsupport::ClientHelperPath()), Utf8Path(installed));
  const std::string old = ReadFile(installed);
  const std::string ready = JoinPath(dir, "ready");
  const std::string signal = JoinPath(dir, "signal");
  const std::unique_ptr<TChildProcess> running =
      TChildProcess::Start(installed, {"--kiv-echo=" + ready, "--kiv-wait-for=" + signal}, TChildOutput::Discard);
  for (int i = 0; i < 1200 && !Exists(ready) && !running->Ended(); ++i) SleepMs(50);
  ASSERT_TRUE(Exists(ready)) << "the launcher did not start";
  WriteFile(dir, kStaged, "new build");

  const TFolderHandle folder = TFolderHandle::OpenTop(dir);
  const bool movedAside = PlaceLauncherExecutable(folder, kStaged, kName, 0);
  EXPECT_EQ(ReadFile(installed), "new build");
  EXPECT_FALSE(Exists(JoinPath(dir, kStaged)));
  EXPECT_EQ(Exists(JoinPath(dir, LauncherAsideName(kName))), movedAside);
  if (movedAside) {
    EXPECT_EQ(ReadFile(JoinPath(dir, LauncherAsideName(kName))), old);
  }
  EXPECT_FALSE(running->Ended()) << "the running launcher was ended";
  WriteFile(signal, "");
  EXPECT_EQ(running->Wait(), 0);
}

// A launcher that can be neither replaced nor renamed (immutable where the
// system has that, else held without its deletion shared): the error names
// it, and it stays as it was.
TEST(LauncherReplacement, ALauncherNothingMayMoveIsNamedAndLeftAsItWas) {
  const testsupport::TTempFolder root("launcherheld");
  const std::string dir = root.Utf8();
  const std::string installed = JoinPath(dir, kName);
  WriteFile(installed, "old build");
  WriteFile(dir, kStaged, "new build");
  const TFolderHandle folder = TFolderHandle::OpenTop(dir);
  const bool immutable = testsupport::CanMakeImmutable(dir) && testsupport::SetImmutable(installed, true);
  std::unique_ptr<testsupport::THeldFile> held;
  if (!immutable) {
    held = std::make_unique<testsupport::THeldFile>(installed, JoinPath(dir, "ready"));
    ASSERT_TRUE(held->Holding());
    try {
      folder.MoveReplacing(kName, folder, "probe");
      GTEST_SKIP() << "a held file can be renamed here and nothing else stops it";
    } catch (const EOSError&) {
    }
  }
  try {
    PlaceLauncherExecutable(folder, kStaged, kName, 0);
    ADD_FAILURE() << "no error";
  } catch (const EFileInUse& error) {
    EXPECT_EQ(error.Path(), installed);
  }
  if (immutable) testsupport::SetImmutable(installed, false);
  held.reset();
  EXPECT_EQ(ReadFile(installed), "old build");
  EXPECT_EQ(ReadFile(dir, kStaged), "new build") << "the staged launcher is the caller's to remove";
  EXPECT_FALSE(Exists(JoinPath(dir, LauncherAsideName(kName))));
}

}  // namespace
}  // namespace kiv
