#pragma once
// Folder trees: the recursive walk of the deletion scan, native path joining
// and the file-name comparison key of the file system.

#include <string>
#include <vector>

#include "platform/nativepath.h"

namespace kiv {

// folder + PathDelim + ToNativeSlashes(relative) (platform/nativepath.h), as plain text.
std::string JoinPath(const std::string& folder, const std::string& relative);

// Every regular file below `folder`, all subfolders included, as paths relative
// to it with the system's delimiter, in the order of a recursive directory walk.
// Folders themselves are not listed; links to folders are not entered; hidden
// files are listed; a subfolder that cannot be opened is skipped.
std::vector<std::string> ListFilesRecursive(const std::string& folder);

bool FileExists(const std::string& path);       // a regular file (or a link to one)
bool DirectoryExists(const std::string& path);  // a folder (or a link to one)

// Creates the folder and its missing parents. Returns false when it does not
// exist afterwards.
bool ForceDirectories(const std::string& path);

// Removes a folder with everything in it; failures are ignored.
void RemoveTreeQuietly(const std::string& path);

// A key under which two paths compare equal exactly when the file system takes
// them for the same name: on Windows, whose file names ignore letter case, the
// upper-case form; elsewhere the path itself.
std::string FileNameKey(const std::string& path);

}  // namespace kiv
