// The worker pool's threads in a background fetch: each one runs in the
// background as the thread that made the pool does.
#include "update/workerpool.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/backgroundpriority.h"

namespace kiv {
namespace {

TEST(WorkerPool, ItsThreadsRunAtThePriorityOfTheThreadThatMadeIt) {
  for (const bool background : {true, false}) {
    SCOPED_TRACE(background ? "a background fetch" : "an update the user waits for");
    constexpr std::size_t kItems = 4;
    std::vector<bool> seen(kItems, !background);
    std::thread([&] {
      std::optional<TBackgroundPriority> priority;
      if (background) priority.emplace();
      TWorkerPool<bool> pool(kItems);
      pool.Start(2, [&pool] {
        for (std::size_t index = 0; pool.Take(index);) pool.Finish(index, TBackgroundPriority::InEffect());
      });
      for (std::size_t i = 0; i < kItems; ++i) seen[i] = pool.Wait(i);
    }).join();
    for (std::size_t i = 0; i < kItems; ++i) EXPECT_EQ(seen[i], background) << "item " << i;
  }
}

}  // namespace
}  // namespace kiv
