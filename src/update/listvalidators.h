#pragma once
// The validators of the last file-list answer (its "ETag:" and
// "Last-Modified:" values), kept in the user's state folder beside the user's
// copy of the list (update/listcopy.h) so that the next fetch can ask the
// server whether the list changed ("If-None-Match:" / "If-Modified-Since:")
// and reuse that copy on a 304 answer. Never in the client folder: another
// user could write there validators and a list that vouch for each other and
// have his list believed on the server's "not modified". A file
// .kivlistvalidators that earlier launchers left in the client folder is
// neither read nor written. Without a state folder that only the user may
// write there are no validators, and the list is always fetched whole.
//
// A validator is kept only when the answer proves it strong: a list rewritten
// within the same second (same size, only digests changed) must not match the
// validators of the list before it, or the client would be told "not
// modified" at every start from then on. Hence (the rule HTTP gives for
// modification dates): a "Last-Modified:" at least 60 seconds older than the
// answer's "Date:" may be used, and then the "ETag:" with it; an "ETag:" that
// comes without "Last-Modified:" may be used as sent; anything else keeps
// nothing, and the next fetch is unconditional.
//
// The file holds "ETag: <value>" and "Last-Modified: <value>" (either may be
// missing), "List: <SHA-1 of the list they came with>" and "Source: <SHA-1 of
// the URL they came from>". Validators whose list is not the local one (a
// crash between the two writes, a list edited by hand) or that came from
// another URL (a moved server: its dates say nothing about this one's list)
// are not used; neither are those of a file without "Source:".
//
// The file is written through a new file of a name of its own and a rename
// (update/wholefile.h).

#include <cstdint>
#include <string>
#include <vector>

namespace kiv {

struct TListValidators {
  std::string ETag;
  std::string LastModified;
  std::string ListDigest;  // 40 hexadecimal digits
  std::string Source;      // ListSourceOf(the URL the answer came from)
  bool Empty() const noexcept { return ETag.empty() && LastModified.empty(); }
};

// Name of the validators file in the user's state folder.
constexpr char kListValidatorsName[] = "listvalidators";

// Where the validators for `localDir` lie; "" when the user has no state
// folder that only he may write.
std::string ListValidatorsPath(const std::string& localDir);

// How far "Last-Modified:" must lie before "Date:" for the validators to count.
constexpr std::int64_t kStrongValidatorAgeSeconds = 60;

// The validators of an answer (header names in any letter case) that may be
// used for the next request, by the rule above; empty when none may. Values
// holding control characters are ignored.
TListValidators ValidatorsOfAnswer(const std::vector<std::string>& headers);

// What binds validators to the list's URL: the hexadecimal SHA-1 of the URL
// (a digest, so that credentials in a URL never reach the file).
std::string ListSourceOf(const std::string& listURL);

// Reads the file; a missing or unreadable file gives empty validators. Never raises.
TListValidators ReadListValidators(const std::string& path);

// Writes the file through a new temporary file ("<path>.<random>.kivtemp") and
// a rename; raises the file system's error.
void WriteListValidators(const std::string& path, const TListValidators& validators);

// Header lines of a list request: "Cache-Control: no-cache" and "Pragma:
// no-cache" always (a cache between revalidates with the server instead of
// answering from its copy), plus the conditions the validators allow.
std::vector<std::string> ListRequestHeaders(const TListValidators& validators);

}  // namespace kiv
