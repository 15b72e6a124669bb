#pragma once
// Temporary files under names nobody else uses. A client folder may be
// written by other users and by another launcher at the same time: a fixed
// temporary name could be taken over (a link planted at it) or shared by two
// writers, so every temporary file gets a random name and is created only
// when nothing stands at that name.

#include <memory>
#include <string>

#include "platform/filestream.h"

namespace kiv {

// 16 random hexadecimal digits.
std::string RandomNamePart();

// A new file prefix + RandomNamePart() + suffix, created exclusively
// (TFileStream::fmCreateNew) and open for writing; its name is the stream's
// FileName(). A few names are tried; then the last EFCreateError is raised.
std::unique_ptr<TFileStream> CreateUniqueFile(const std::string& prefix, const std::string& suffix);

}  // namespace kiv
