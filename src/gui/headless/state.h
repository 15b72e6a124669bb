#pragma once
// Internal state of the headless backend (not for tests: use headless.h).

#include <cstddef>
#include <deque>
#include <functional>

#include "gui/graphics.h"

namespace kiv::headless {

struct TBackendState {
  std::deque<std::function<void()>> LoopSteps;
  TSize Screen{1280, 1024};
  std::size_t ProcessMessagesCalls = 0;
};

TBackendState& BackendState();

// Windows re-activates the active window when a dialog over it closes.
void ReactivateActiveForm();

}  // namespace kiv::headless
