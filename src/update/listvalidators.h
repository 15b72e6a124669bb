#pragma once
// The validators of the last file-list answer (its "ETag:" and
// "Last-Modified:" values), kept beside the local list so that the next fetch
// can ask the server whether the list changed ("If-None-Match:" /
// "If-Modified-Since:") and reuse the local copy on a 304 answer.
//
// The file holds "ETag: <value>" and "Last-Modified: <value>" (either may be
// missing) and "List: <SHA-1 of the list they came with>": validators whose
// list is not the local one (a crash between the two writes, a list edited by
// hand) are not used.

#include <string>
#include <vector>

namespace kiv {

struct TListValidators {
  std::string ETag;
  std::string LastModified;
  std::string ListDigest;  // 40 hexadecimal digits
  bool Empty() const noexcept { return ETag.empty() && LastModified.empty(); }
};

// Name of the validators file in the client folder.
constexpr char kListValidatorsName[] = ".kivlistvalidators";

// The validators among an answer's header lines (names in any letter case).
// Values holding control characters are ignored.
TListValidators ValidatorsOfAnswer(const std::vector<std::string>& headers);

// Reads the file; a missing or unreadable file gives empty validators. Never raises.
TListValidators ReadListValidators(const std::string& path);

// Writes the file through a temporary file and a rename; raises EOSError.
void WriteListValidators(const std::string& path, const TListValidators& validators);

// Header lines of a list request: "Cache-Control: no-cache" and "Pragma:
// no-cache" always (a cache between revalidates with the server instead of
// answering from its copy), plus the conditions the validators allow.
std::vector<std::string> ListRequestHeaders(const TListValidators& validators);

}  // namespace kiv
