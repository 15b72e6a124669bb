#include "platform/elevation.h"

#include <gtest/gtest.h>

#include "platform/fspath.h"
#include "platform/nativepath.h"
#include "platform/oserror.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

// Wine and this test machine both run as an administrator (root), so the
// program is started without a prompt and its result comes back.
TEST(ElevationTest, RunElevatedWaitsAndReturnsTheExitCode) {
  if (!IsProcessElevated()) GTEST_SKIP() << "needs an administrator: the consent prompt cannot be answered here";
  const std::string echo = testsupport::MakeTempFolder("runas") + PathDelim + "echo file.txt";
  EXPECT_EQ(RunElevated(testsupport::ClientHelperPath(), {"--kiv-echo=" + echo, "two words", "--kiv-exit=5"}), 5);
  EXPECT_EQ(testsupport::ReadClientHelperEcho(echo),
            "ARGC=3\nARG=--kiv-echo=" + echo + "\nARG=two words\nARG=--kiv-exit=5\n");
}

TEST(ElevationTest, MissingProgramRaises) {
  EXPECT_THROW(RunElevated(testsupport::MakeTempFolder("runas-missing") + PathDelim + "none.exe", {}), EOSError);
}

}  // namespace
}  // namespace kiv
