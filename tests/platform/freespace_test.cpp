// The room a volume has left and its size, as the synchroniser's reserve
// reads them.
#include <gtest/gtest.h>

#include "platform/freespace.h"
#include "platform/filewalk.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

TEST(FreeSpaceTest, TheVolumeOfAFolderHasItsFreeBytesWithinItsSize) {
  const testsupport::TTempFolder folder("freespace");
  std::uint64_t available = 0, total = 0, free = 0;
  ASSERT_TRUE(VolumeSpaceOf(folder.Utf8(), available, total));
  EXPECT_GT(total, 0u);
  EXPECT_GT(available, 0u);
  EXPECT_LE(available, total);
  ASSERT_TRUE(FreeSpaceOf(folder.Utf8(), free));
  EXPECT_LE(free, total);
}

TEST(FreeSpaceTest, AFolderThatIsNotThereCannotTell) {
  const testsupport::TTempFolder folder("freespace");
  std::uint64_t available = 0, total = 0;
  EXPECT_FALSE(VolumeSpaceOf(JoinPath(folder.Utf8(), "not/there"), available, total));
}

}  // namespace
}  // namespace kiv
