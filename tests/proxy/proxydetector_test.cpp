// The proxy detection away from the window's thread: its result reaches the
// window's thread through the loop only, once, and a window that waits for
// it keeps processing its messages meanwhile.

#include "proxy/proxydetector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "gui/application.h"
#include "gui/headlessfixture.h"

namespace kiv {
namespace {

using ProxyDetectorTest = HeadlessTest;

TEST_F(ProxyDetectorTest, ResultComesThroughTheLoopOnTheWindowsThreadOnce) {
  const std::thread::id window = std::this_thread::get_id();
  std::thread::id detectedOn;
  std::vector<std::thread::id> deliveredOn;
  {
    TProxyDetector detector(
        [&] {
          detectedOn = std::this_thread::get_id();
          return TDetectedProxy{"Detectado", TProxySettings{"h", "1", "", ""}};
        },
        [&](const TDetectedProxy& detected) {
          EXPECT_EQ(detected.Description, "Detectado");
          deliveredOn.push_back(std::this_thread::get_id());
        });
    while (!detector.Done()) std::this_thread::yield();
    EXPECT_TRUE(deliveredOn.empty());  // not from the worker
    while (deliveredOn.empty()) Application().RunPostedCalls();
    detector.WaitAndDeliver(nullptr);
    Application().RunPostedCalls();
  }
  EXPECT_NE(detectedOn, window);
  EXPECT_EQ(deliveredOn, std::vector<std::thread::id>{window});
}

// The pump runs while the detection hangs: here it is the pump that lets it
// end, which it could not if the wait did not keep pumping.
TEST_F(ProxyDetectorTest, WaitKeepsPumpingUntilTheDetectionEnds) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  int pumps = 0;
  int delivered = 0;
  TProxyDetector detector(
      [released] {
        released.wait();
        return TDetectedProxy{};
      },
      [&](const TDetectedProxy&) { ++delivered; });
  detector.WaitAndDeliver([&] {
    if (++pumps == 3) release.set_value();
  });
  EXPECT_EQ(pumps, 3);
  EXPECT_EQ(delivered, 1);
}

// A detection that raises counts as nothing detected; a detector destroyed
// before its result was delivered drops it.
TEST_F(ProxyDetectorTest, FailedOrUndeliveredDetectionsLeaveNothingBehind) {
  int delivered = 0;
  {
    TProxyDetector detector([]() -> TDetectedProxy { throw std::runtime_error("WPAD"); },
                            [&](const TDetectedProxy& detected) {
                              ++delivered;
                              EXPECT_FALSE(detected.Proposal);
                            });
    detector.WaitAndDeliver(nullptr);
  }
  { TProxyDetector dropped([] { return TDetectedProxy{}; }, [&](const TDetectedProxy&) { ++delivered; }); }
  Application().RunPostedCalls();
  EXPECT_EQ(delivered, 1);
}

// A detection may never end (Wine's WinHTTP waits for a PAC server that
// never answers with no time-out): the window that started it closes all the
// same. Its detector goes without waiting for the worker, and the result that
// comes after it is never delivered to it.
TEST_F(ProxyDetectorTest, DetectorGoesWhileItsDetectionHangsAndItsLateResultIsDropped) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Its copy in the worker goes last: then the worker has done all it does.
  struct WorkerEnd {
    std::promise<void> ended;
    ~WorkerEnd() { ended.set_value(); }
  };
  auto workerEnd = std::make_shared<WorkerEnd>();
  std::future<void> workerEnded = workerEnd->ended.get_future();
  int delivered = 0;
  auto detector = std::make_unique<TProxyDetector>(
      [released, workerEnd] {
        released.wait();
        return TDetectedProxy{"Detectado tarde", TProxySettings{"h", "1", "", ""}};
      },
      [&](const TDetectedProxy&) { ++delivered; });
  workerEnd.reset();
  std::promise<void> destroyed;
  std::future<void> destroyedFuture = destroyed.get_future();
  std::thread closer([&] {
    detector.reset();
    destroyed.set_value();
  });
  // A destructor that waits for the detection waits here until the release;
  // the bound only keeps such a failure from hanging the test run.
  const bool goneWhileHanging = destroyedFuture.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
  release.set_value();
  closer.join();
  EXPECT_TRUE(goneWhileHanging) << "the detector waited for a detection that had not ended";
  workerEnded.wait();
  Application().RunPostedCalls();
  EXPECT_EQ(delivered, 0);
}

}  // namespace
}  // namespace kiv
