#pragma once
// Path text helpers shared by the client-process and file-list code.

#include <string>

namespace kiv {

// Every "\" and every "/" becomes "/" (respectively "\"); the length never changes.
std::string ToForwardSlashes(std::string path);
std::string ToBackslashes(std::string path);

}  // namespace kiv
