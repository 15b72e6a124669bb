// The background priority passed on to the threads a background thread
// starts: Windows does not pass its mode on by itself, so every thread the
// background fetch starts (downloads, hashing) asks for it at its start.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/backgroundpriority.h"

namespace kiv {
namespace {

TEST(BackgroundPriority, AStartedThreadRunsAtThePriorityOfTheThreadThatStartedIt) {
  for (const bool background : {true, false}) {
    SCOPED_TRACE(background ? "started from a background thread" : "started from an ordinary thread");
    bool starter = !background, started = !background, afterwards = true;
    std::thread([&] {
      std::optional<TBackgroundPriority> priority;
      if (background) priority.emplace();
      starter = TBackgroundPriority::InEffect();
      StartThreadAtOwnPriority([&] { started = TBackgroundPriority::InEffect(); }).join();
      priority.reset();
      afterwards = TBackgroundPriority::InEffect();
    }).join();
    EXPECT_EQ(starter, background);
    EXPECT_EQ(started, background);
    EXPECT_FALSE(afterwards) << "the thread is ordinary again once the object is gone";
  }
  EXPECT_FALSE(TBackgroundPriority::InEffect()) << "the test's own thread never was in the background";
}

}  // namespace
}  // namespace kiv
