/*
 * Reads and writes the launcher-swap state as one "word:value" line per field, in a file that
 * TrustedStateFile places in the user's state folder. ReadLauncherSwapState folds the lines into a
 * TLauncherSwapState. WriteLauncherSwapState writes the same words back. An empty path from
 * TrustedStateFile means no state can be kept, so reading gives the default state, writing gives
 * false and CanKeepLauncherSwapState gives false.
 */
#include "update/launcherswapstate.h"

#include "core/unembed.h"
#include "platform/exception.h"
#include "update/trustedstate.h"
#include "update/wholefile.h"

namespace kiv {
namespace {

// The limit handed to ReadWholeFile; four short lines stay far below it.
constexpr std::int64_t kMaxStateBytes = 1024;
constexpr char kTemporarySuffix[] = ".kivswap";

// Prefix test: rfind from position 0 matches only at the start. For "trying:" and a line
// "trying:<build>", the text after the word goes to ParseBuildVersion; a line starting otherwise
// gives nothing.
std::optional<TBuildVersion> ValueOf(const std::string& line, const std::string& word) {
  if (line.rfind(word, 0) != 0) return std::nullopt;
  return ParseBuildVersion(line.substr(word.size()));
}

}  // namespace

TLauncherSwapState ReadLauncherSwapState(const std::string& localDir) {
  TLauncherSwapState state;
  const std::string path = TrustedStateFile(localDir, kLauncherSwapStateName);
  std::string text;
  // With no path or no readable file, the state stays default: no Trying, not Confirmed, no
  // Refused, empty key.
  if (path.empty() || !ReadWholeFile(path, kMaxStateBytes, text)) return state;
  std::optional<TBuildVersion> confirmed;
  // A word that appears twice keeps the value of its later line.
  for (const std::string& line : SplitLines(text)) {
    if (auto trying = ValueOf(line, "trying:")) state.Trying = trying;
    if (auto done = ValueOf(line, "confirmed:")) confirmed = done;
    if (auto refused = ValueOf(line, "refused:")) state.Refused = refused;
    // 10 is the length of "vouchedby:"; the key is the rest of the line, taken verbatim.
    if (line.rfind("vouchedby:", 0) == 0) state.VouchingKey = line.substr(10);
  }
  // Trying X with "confirmed:X" gives true. "confirmed:Y" for another build, or a confirmed line
  // without a trying line, gives false.
  state.Confirmed = state.Trying && confirmed && *confirmed == *state.Trying;
  return state;
}

bool WriteLauncherSwapState(const std::string& localDir, const TLauncherSwapState& state) {
  const std::string path = TrustedStateFile(localDir, kLauncherSwapStateName);
  if (path.empty()) return false;
  std::string text;
  if (state.Trying) {
    text += "trying:" + BuildVersionText(*state.Trying) + "\n";
    // Written with Trying's own build, so reading it back sets Confirmed again.
    if (state.Confirmed) text += "confirmed:" + BuildVersionText(*state.Trying) + "\n";
  }
  if (state.Refused) text += "refused:" + BuildVersionText(*state.Refused) + "\n";
  if (!state.VouchingKey.empty()) text += "vouchedby:" + state.VouchingKey + "\n";
  // Failures of WriteWholeFile come as Exception and turn into false.
  try {
    WriteWholeFile(path, text, kTemporarySuffix);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool CanKeepLauncherSwapState(const std::string& localDir) {
  return !TrustedStateFile(localDir, kLauncherSwapStateName).empty();
}

}  // namespace kiv
