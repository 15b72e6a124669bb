#pragma once
// Internal state of the headless backend (not for tests: use headless.h).

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "gui/backend.h"
#include "gui/graphics.h"

namespace kiv::headless {

struct TBackendState {
  std::deque<std::function<void()>> LoopSteps;
  TSize Screen{1280, 1024};
  std::size_t ProcessMessagesCalls = 0;
  std::deque<std::function<void()>> PumpSteps;  // one per ProcessMessages call
  // What the portable side pushed to each peer: (control, change) -> times.
  std::map<std::pair<const void*, TChange>, std::size_t> PeerChanges;
  std::vector<std::string> Errors;
  int ActionDepth = 0;  // user actions under way (one inside another's handler counts too)
};

// Records a misuse of the test API and throws std::logic_error with it.
[[noreturn]] void Fail(const std::string& message);

TBackendState& BackendState();

// Windows re-activates the active window when a dialog over it closes.
void ReactivateActiveForm();

}  // namespace kiv::headless
