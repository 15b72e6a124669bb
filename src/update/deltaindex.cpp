/*
 * Builds patch paths and index lines, and parses index text line by line into entries, rejecting
 * the whole text on the first bad line. FindDelta looks entries up by target and base digest.
 */
#include "update/deltaindex.h"

#include <string_view>

#include "update/filecomparation.h"

namespace kiv {
namespace {

bool ParseLine(std::string_view line, TDeltaEntry& entry) {
  // Three blanks exactly: the path may hold none.
  const std::size_t first = line.find(' ');
  // The first blank must sit at offset 40: exactly 40 hexadecimal digits, then a blank.
  if (first != 40 || !SHA1FromHex(line.substr(0, 40), entry.Target)) return false;
  line.remove_prefix(41);
  if (line.find(' ') != 40 || !SHA1FromHex(line.substr(0, 40), entry.Base)) return false;
  line.remove_prefix(41);
  const std::size_t last = line.find(' ');
  // Exactly one blank must remain, so a path containing a blank is rejected.
  if (last == std::string_view::npos || line.find(' ', last + 1) != std::string_view::npos) return false;
  entry.Path = std::string(line.substr(0, last));
  // A path Windows would store otherwise (a trimmed dot or blank, a device)
  // is no path kivpublish writes.
  if (!UnsafePathReason(entry.Path).Empty() || !WindowsNameReason(entry.Path).Empty() ||
      entry.Path.find('\\') != std::string::npos)
    return false;
  const std::string_view size = line.substr(last + 1);
  // At most 18 digits, so Size * 10 + digit stays below the int64 maximum (about 9.22e18).
  if (size.empty() || size.size() > 18) return false;
  entry.Size = 0;
  for (const char c : size) {
    if (c < '0' || c > '9') return false;
    entry.Size = entry.Size * 10 + (c - '0');
  }
  // A zero size is rejected.
  return entry.Size > 0;
}

}  // namespace

std::string DeltaPatchPath(const TSHA1Digest& base, const TSHA1Digest& target) {
  return std::string(kDeltaFolderName) + "/" + SHA1ToHex(base) + "-" + SHA1ToHex(target) + kDeltaPatchSuffix;
}

std::string FormatDeltaIndexLine(const TDeltaEntry& entry) {
  return SHA1ToHex(entry.Target) + " " + SHA1ToHex(entry.Base) + " " + entry.Path + " " + std::to_string(entry.Size);
}

bool ReadDeltaIndexText(const std::string& text, TDeltaIndex& index) {
  index.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without "\n" is still parsed. A final "\n" ends the loop because start then
    // equals the size, while an empty line inside the text fails ParseLine.
    if (end == std::string::npos) end = text.size();
    TDeltaEntry entry;
    if (!ParseLine(std::string_view(text).substr(start, end - start), entry)) {
      // No partial index is ever returned.
      index.clear();
      return false;
    }
    index.push_back(std::move(entry));
    start = end + 1;
  }
  return true;
}

const TDeltaEntry* FindDelta(const TDeltaIndex& index, const TSHA1Digest& target, const TSHA1Digest& base) {
  // A linear scan in which the first matching entry wins over any duplicates.
  for (const TDeltaEntry& entry : index)
    if (entry.Target == target && entry.Base == base) return &entry;
  return nullptr;
}

}  // namespace kiv
