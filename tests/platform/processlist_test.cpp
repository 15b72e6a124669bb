#include "platform/processlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/childprocess.h"
#include "platform/fspath.h"
#include "platform/nativepath.h"
#include "platform/paths.h"
#include "support/folderlink.h"
#include "support/testsupport.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace kiv {
namespace {

#ifdef _WIN32
const std::string kSuffix = ".exe";
#else
const std::string kSuffix;
#endif

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  return text;
}

// The test client copied under a name no other process has.
class ProcessListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = "kivfindme-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + kSuffix;
    path_ = testsupport::MakeTempFolder("proc") + PathDelim + name_;
    std::filesystem::copy_file(Utf8Path(testsupport::ClientHelperPath()), Utf8Path(path_));
  }
  std::unique_ptr<TChildProcess> StartCopy() {
    return TChildProcess::Start(path_, {"--kiv-sleep=60000"}, TChildOutput::Discard);
  }
  std::string name_;
  std::string path_;
};

// Only the image's full path decides: the file name alone, a longer name, and
// the same name in another folder are someone else's program.
TEST_F(ProcessListTest, FoundByItsFullPathOnly) {
  EXPECT_EQ(FindProcessByName(path_), 0u);
  auto child = StartCopy();
  const std::string folder = ExtractFileDir(path_);
  const std::string elsewhere = testsupport::MakeTempFolder("proc-other");
  const bool ignoresCase = PathDelim == '\\';
  const struct {
    std::string path;
    bool found;
  } cases[] = {
      {path_, true},
      {ToForwardSlashes(path_), true},
      {folder + PathDelim + PathDelim + name_, true},
      {Upper(path_), ignoresCase},
      {name_, false},
      {path_ + ".bak", false},
      {folder + PathDelim + name_.substr(1), false},
      {elsewhere + PathDelim + name_, false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FindProcessByName(c.path), c.found ? child->Id() : 0u) << c.path;
  // The same program started from another folder is not the one looked for.
  std::filesystem::copy_file(Utf8Path(path_), Utf8Path(elsewhere + PathDelim + name_));
  auto other = TChildProcess::Start(elsewhere + PathDelim + name_, {"--kiv-sleep=60000"}, TChildOutput::Discard);
  EXPECT_EQ(FindProcessByName(path_), child->Id());
  EXPECT_EQ(FindProcessByName(elsewhere + PathDelim + name_), other->Id());
  KillProcess(other->Id());
  other->Wait();
  KillProcess(child->Id());
  child->Wait();
}

// Reached through a link to its folder, the program is the same file.
TEST_F(ProcessListTest, FoundThroughALinkToItsFolder) {
  const std::string link = testsupport::MakeTempFolder("proc-link") + PathDelim + "via";
  ASSERT_TRUE(testsupport::MakeFolderLink(link, ExtractFileDir(path_)));
  auto child = StartCopy();
  EXPECT_EQ(FindProcessByName(link + PathDelim + name_), child->Id());
  KillProcess(child->Id());
  child->Wait();
  auto viaLink = TChildProcess::Start(link + PathDelim + name_, {"--kiv-sleep=60000"}, TChildOutput::Discard);
  EXPECT_EQ(FindProcessByName(path_), viaLink->Id());
  KillProcess(viaLink->Id());
  viaLink->Wait();
  testsupport::RemovePlantedLink(link);
}

TEST_F(ProcessListTest, KillEndsTheProcessWhichIsThenNoLongerFound) {
  auto child = StartCopy();
  ASSERT_EQ(FindProcessByName(path_), child->Id());
  KillProcess(child->Id());
#ifdef _WIN32
  EXPECT_EQ(child->Wait(), 0) << "ended with exit code 0";
#else
  EXPECT_EQ(child->Wait(), 128 + 9) << "ended by SIGKILL";
#endif
  EXPECT_EQ(FindProcessByName(path_), 0u);
}

TEST_F(ProcessListTest, TwoCopiesOneEndedTheOtherStillFound) {
  auto first = StartCopy();
  auto second = StartCopy();
  const TProcessId found = FindProcessByName(path_);
  ASSERT_TRUE(found == first->Id() || found == second->Id());
  KillProcess(found);
  TChildProcess& ended = found == first->Id() ? *first : *second;
  TChildProcess& running = found == first->Id() ? *second : *first;
  ended.Wait();
  EXPECT_EQ(FindProcessByName(path_), running.Id());
  KillProcess(running.Id());
  running.Wait();
}

// Waits until the process has ended, leaving it to its owner to collect.
void AwaitEndWithoutReaping(TProcessId id) {
#ifdef _WIN32
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
  CloseHandle(process);
#else
  siginfo_t info = {};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(id), &info, WEXITED | WNOWAIT), 0);
#endif
}

TEST(KillProcessTest, AnEndedProcessStillHeldIsNoFailure) {
  // Windows refuses to terminate it (access denied) while a handle keeps it;
  // elsewhere it is a zombie until reaped.
  auto child = TChildProcess::Start(testsupport::ClientHelperPath(), {"--kiv-exit=3"}, TChildOutput::Discard);
  AwaitEndWithoutReaping(child->Id());
  KillProcess(child->Id());
  EXPECT_EQ(child->Wait(), 3) << "its own exit code, not the kill's";
}

TEST(KillProcessTest, NoProcessIsSilent) {
  KillProcess(0);
  KillProcess(0x7FFFFFF0u);  // no such process
  KillProcess(0xFFFFFFF0u);  // not a process id at all
}

}  // namespace
}  // namespace kiv
