// The proxy detection away from the window's thread: its result reaches the
// window's thread through the loop only, once, and a window that waits for
// it keeps processing its messages meanwhile.

#include "proxy/proxydetector.h"

#include <gtest/gtest.h>

#include <future>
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

}  // namespace
}  // namespace kiv
