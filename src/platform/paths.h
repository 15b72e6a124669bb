#pragma once
// Path text helpers shared by the client-process and file-list code.

#include <string>

namespace kiv {

// Every "\" and every "/" becomes "/" (respectively "\"); the length never changes.
std::string ToForwardSlashes(std::string path);
std::string ToBackslashes(std::string path);

// The folder part of a path, "\" and "/" both counting as delimiters, "" when
// there is none: ExtractFileDir stops before the last delimiter,
// ExtractFilePath keeps it ("C:\KIV\a.exe" -> "C:\KIV" and "C:\KIV\").
std::string ExtractFileDir(const std::string& path);
std::string ExtractFilePath(const std::string& path);

}  // namespace kiv
