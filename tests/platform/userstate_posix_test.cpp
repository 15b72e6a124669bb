// The state folder stays the user's under a file mode mask that lets the
// user's group write what he creates (the default of many systems with one
// group per user).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/filewalk.h"
#include "platform/folderwriters.h"
#include "platform/userstate.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

TEST(UserStatePosix, NoOtherUserMayWriteItWhateverTheMask) {
  const testsupport::TTempFolder base("userstate");
  SetUserStateBaseForTesting(base.Utf8());
  const mode_t before = umask(002);
  const std::string folder = UserStateFolder(JoinPath(base.Utf8(), "client"));
  umask(before);
  SetUserStateBaseForTesting("");
  ASSERT_FALSE(folder.empty());
  EXPECT_FALSE(OtherUsersMayWrite(folder));
}

}  // namespace
}  // namespace kiv
