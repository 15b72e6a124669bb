#pragma once
// The shortcut icon file written from the configuration's icon picture.

#include <string>

#include "gui/picture.h"

namespace kiv {

// No picture (nullptr): returns "" and writes nothing. Otherwise writes the
// picture, alpha channel kept, as the one image of folder + delimiter + name +
// ".ico" (see the RGBA WriteIconFile in platform/iconfile.h, which this calls)
// and returns that path. Raises EIconFileError when the file cannot be written.
std::string WriteIconFile(const TPicture* picture, const std::string& folder, const std::string& name);

}  // namespace kiv
