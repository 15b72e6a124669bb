// Another user's process is never found: started here as "nobody" when the
// tests run as root (as in CI), skipped otherwise.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/childprocess.h"
#include "platform/fileops.h"
#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "platform/nativepath.h"
#include "platform/oserror.h"
#include "platform/processlist.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

constexpr uid_t kNobody = 65534;

TEST(ProcessListPosixTest, AnotherUsersProcessIsNotFound) {
  // Switching to another user needs root, so the test is skipped for any other user.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a process as another user";
  const std::string folder = testsupport::MakeTempFolder("otheruser");
  const std::string path = folder + PathDelim + "kivfindme-otheruser";
  // The copy's unique name means a match can only be this program.
  std::filesystem::copy_file(Utf8Path(testsupport::ClientHelperPath()), Utf8Path(path));
  chmod(folder.c_str(), 0755);
  // Both modes let "nobody" enter the folder and run the copy.
  chmod(path.c_str(), 0755);

  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    // The group is dropped before the user, because after setuid the process may no longer change
    // its group. 97 and 98 mark which step failed.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(97);
    execl(path.c_str(), path.c_str(), "--kiv-sleep=60000", static_cast<char*>(nullptr));
    _exit(98);
  }
  // Until it runs the program, the forked copy is still the test executable.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string image;
  // Polls /proc/<pid>/exe for up to 10 s until the image name shows the exec has happened.
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    image = std::filesystem::read_symlink("/proc/" + std::to_string(other) + "/exe", error).filename().string();
    if (image == "kivfindme-otheruser") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(image, "kivfindme-otheruser");
  // 0 means no process was found: the program and path match, but the owner is another user.
  EXPECT_EQ(FindProcessByName(path), 0u) << "another user's process";

  auto own = TChildProcess::Start(path, {"--kiv-sleep=60000"}, TChildOutput::Discard);
  // The same path started by this user is found, so the owner alone decides the case above.
  EXPECT_EQ(FindProcessByName(path), own->Id()) << "our own copy of the same program";

  KillProcess(own->Id());
  own->Wait();
  KillProcess(static_cast<TProcessId>(other));
  // The forked child is no TChildProcess, so it is reaped here with waitpid.
  waitpid(other, nullptr, 0);
}

// /proc names the image at any length: a client folder past 300 characters.
TEST(ProcessListPosixTest, FoundAtAPathPastMaxPath) {
  std::string folder = testsupport::MakeTempFolder("proc-long");
  // Each added level carries the current length, e.g. "-24", so the names differ until the path
  // passes 300 characters.
  while (folder.size() < 300)
    folder += PathDelim + std::string("pasta-com-nome-comprido-") + std::to_string(folder.size());
  ASSERT_TRUE(ForceDirectories(folder));
  const std::string path = folder + PathDelim + "kivfindme-long";
  ASSERT_TRUE(TryCopyFile(testsupport::ClientHelperPath(), path));
  chmod(path.c_str(), 0755);
  auto child = TChildProcess::Start(path, {"--kiv-sleep=60000"}, TChildOutput::Discard);
  EXPECT_EQ(FindProcessByName(path), child->Id());
  // A path one character short of the image does not match: a prefix is not enough.
  EXPECT_EQ(FindProcessByName(folder + PathDelim + "kivfindme-lon"), 0u);
  KillProcess(child->Id());
  child->Wait();
}

TEST(ProcessListPosixTest, AProcessThatCannotBeEndedRaises) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  // As "nobody", this test's own process (root's) is one it may not end.
  const pid_t parent = getpid();
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(97);
    try {
      // As "nobody", ending root's test process is refused, and KillProcess raises EOSError.
      KillProcess(static_cast<TProcessId>(parent));
    } catch (const EOSError& error) {
      // Only EPERM exits 0; 96 means another error and 95 means no error at all.
      _exit(error.Code() == EPERM ? 0 : 96);
    }
    _exit(95);  // passed for ended
  }
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "97: could not become nobody; 96: another error; 95: no error";
}

}  // namespace
}  // namespace kiv
