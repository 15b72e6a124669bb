#pragma once
// The ignore patterns (IgnoreFiles and the synchroniser's own files): the local
// files they cover are neither replaced nor deleted by a synchronisation, and
// are kept by an uninstallation that keeps the user's data.
//
// A pattern covers a relative path when, compared as the file system compares
// names (FileNameKey: "\" and "/" alike; letter case ignored, as Windows
// ignores it, so "Saves/" keeps "saves/slot1.dat"):
//   - it equals the path ("log" covers the file log at the top, nothing below it);
//   - it ends with "/" and the path begins with it (a folder and all below it);
//   - it holds "*" and the path matches it as a mask: "*" any run of
//     characters, "/" included; "?" any one character. A pattern without "*"
//     is no mask, so "?" in it is an ordinary character.
// Outside Windows only the ASCII letters' case is ignored.

#include <initializer_list>
#include <string>
#include <vector>

namespace kiv {

class TIgnoreList {
 public:
  TIgnoreList() = default;
  // The patterns are brought to the compared form here, once.
  TIgnoreList(const std::vector<std::string>& patterns);  // NOLINT: a list of patterns is an ignore list
  TIgnoreList(std::initializer_list<std::string> patterns) : TIgnoreList(std::vector<std::string>(patterns)) {}

  bool Covers(const std::string& relativePath) const;
  bool Empty() const noexcept { return patterns_.empty(); }

 private:
  struct TPattern {
    std::string Key;
    bool Folder;  // ends with "/"
    bool Mask;    // holds "*"
  };
  std::vector<TPattern> patterns_;
};

// For a single question: TIgnoreList(ignoreList).Covers(relativePath).
bool IsIgnored(const std::string& relativePath, const std::vector<std::string>& ignoreList);

// Whole-text mask match, ASCII letter case ignored: "*" any run of characters, "?" one.
bool MatchesMask(const std::string& text, const std::string& mask);

}  // namespace kiv
