#include "platform/elevation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "clienthelper/clienthelper.h"
#include "platform/fspath.h"
#include "platform/nativepath.h"
#include "platform/oserror.h"
#include "platform/support.h"

namespace kiv {
namespace {

// Wine and this test machine both run as an administrator (root), so the
// program is started without a prompt and its result comes back.
TEST(ElevationTest, RunElevatedWaitsAndReturnsTheExitCode) {
  if (!IsProcessElevated()) GTEST_SKIP() << "needs an administrator: the consent prompt cannot be answered here";
  const std::string echo = kivtest::MakeTempFolder("runas") + PathDelim + "echo file.txt";
  EXPECT_EQ(RunElevated(kivtest::ClientHelperPath(), {"--kiv-echo=" + echo, "two words", "--kiv-exit=5"}), 5);
  std::ifstream in(Utf8Path(echo), std::ios::binary);
  const std::string echoed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(echoed.substr(0, echoed.find("CWD=")),
            "ARGC=3\nARG=--kiv-echo=" + echo + "\nARG=two words\nARG=--kiv-exit=5\n");
}

TEST(ElevationTest, MissingProgramRaises) {
  EXPECT_THROW(RunElevated(kivtest::MakeTempFolder("runas-missing") + PathDelim + "none.exe", {}), EOSError);
}

}  // namespace
}  // namespace kiv
