#pragma once
// What the self-update remembers between the launcher that swaps its
// executable and the one it starts, and across starts: kept in the user's
// own state folder for the client folder (update/trustedstate.h), which no
// other user can write, so nobody else can make a launcher give a build up
// or keep a broken one.
//
//   trying:<build>     a swap to <build> was made; the new launcher has not
//                      yet shown that it runs
//   confirmed:<build>  it has (it reached its update loop)
//   refused:<build>    <build> failed its checks or its first start; no build
//                      up to it is tried again
//   vouchedby:<key>    the publisher's key (base64 line) that signed the
//                      publication of the build tried, when that build
//                      carries another key: its lists are still taken
//                      until one signed by the new key is
//
// one word per line, any of them missing.

#include <optional>
#include <string>

#include "core/buildversion.h"

namespace kiv {

inline constexpr char kLauncherSwapStateName[] = "launcher.swap";

struct TLauncherSwapState {
  std::optional<TBuildVersion> Trying;
  bool Confirmed = false;  // Trying was confirmed (the word "confirmed" for the same build)
  std::optional<TBuildVersion> Refused;
  std::string VouchingKey;
};

// The state kept for `localDir`; an empty one when there is none or it does
// not read. Never raises.
TLauncherSwapState ReadLauncherSwapState(const std::string& localDir);
// Keeps `state` for `localDir`. False when the user has no state folder only
// he may write, or it cannot be written: the self-update is then not tried
// (it could neither confirm a swap nor remember a refusal).
bool WriteLauncherSwapState(const std::string& localDir, const TLauncherSwapState& state);
// Whether a state can be kept for `localDir` at all.
bool CanKeepLauncherSwapState(const std::string& localDir);

}  // namespace kiv
