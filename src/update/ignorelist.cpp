/*
 * Decides whether relative paths are covered by ignore patterns. The constructor folds each
 * pattern once into the same upper-cased file-name key that paths get, and flags it as a folder
 * prefix (trailing "/") or a mask (holds "*"). Covers folds the path the same way, then tries each
 * pattern in turn: equal key, then folder prefix, then mask match. IsIgnored builds a throwaway
 * list for a single question. MatchesMask reuses the matcher after lower-casing both texts.
 */
#include "update/ignorelist.h"

#include "platform/asciicase.h"
#include "platform/filewalk.h"

namespace kiv {
namespace {

// The compared form of a path or pattern: the file system's name key, with
// ASCII letters upper-cased also where that key keeps their case.
std::string IgnoreKey(const std::string& path) { return AsciiUpper(FileNameKey(path)); }

// Mask match of two texts already in one letter case.
bool MatchesFoldedMask(const std::string& text, const std::string& mask) {
  std::size_t t = 0, m = 0;
  // starMask is the position of the last "*" met (npos: none yet), and starText is the text
  // position that star was last tried to end at.
  std::size_t starMask = std::string::npos, starText = 0;
  while (t < text.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m] == text[t])) {
      ++t;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starText = t;
    } else if (starMask != std::string::npos) {
      m = starMask + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // Only trailing stars may be left unmatched once the text is used up; any other leftover mask
  // character fails.
  return m == mask.size();
}

}  // namespace

TIgnoreList::TIgnoreList(const std::vector<std::string>& patterns) {
  patterns_.reserve(patterns.size());
  for (const std::string& pattern : patterns) {
    TPattern compared{IgnoreKey(pattern), false, false};
    // An empty pattern is never a folder, so it matches only an empty path.
    compared.Folder = !compared.Key.empty() && compared.Key.back() == '/';
    compared.Mask = compared.Key.find('*') != std::string::npos;
    patterns_.push_back(std::move(compared));
  }
}

bool TIgnoreList::Covers(const std::string& relativePath) const {
  // The early return skips folding the path when nothing could cover it.
  if (patterns_.empty()) return false;
  const std::string key = IgnoreKey(relativePath);
  for (const TPattern& pattern : patterns_) {
    if (pattern.Key == key) return true;
    if (pattern.Folder && key.compare(0, pattern.Key.size(), pattern.Key) == 0) return true;
    if (pattern.Mask && MatchesFoldedMask(key, pattern.Key)) return true;
  }
  return false;
}

bool IsIgnored(const std::string& relativePath, const std::vector<std::string>& ignoreList) {
  return TIgnoreList(ignoreList).Covers(relativePath);
}

bool MatchesMask(const std::string& text, const std::string& mask) {
  return MatchesFoldedMask(AsciiLower(text), AsciiLower(mask));
}

}  // namespace kiv
