#include "platform/backgroundpriority.h"

#include <optional>
#include <utility>

namespace kiv {

namespace {

// The objects alive on this thread; set by the constructor of either system's file.
thread_local int backgroundDepth = 0;

}  // namespace

bool TBackgroundPriority::InEffect() noexcept { return backgroundDepth > 0; }

void TBackgroundPriority::Enter() noexcept { ++backgroundDepth; }

void TBackgroundPriority::Leave() noexcept { --backgroundDepth; }

std::thread StartThreadAtOwnPriority(std::function<void()> body) {
  // Read on the starting thread: the new one cannot know.
  const bool background = TBackgroundPriority::InEffect();
  return std::thread([background, body = std::move(body)] {
    std::optional<TBackgroundPriority> priority;
    if (background) priority.emplace();
    body();
  });
}

}  // namespace kiv
