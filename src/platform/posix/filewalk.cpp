#include "platform/filewalk.h"

namespace kiv {

char PathDelimiter() { return '/'; }

std::string FileNameKey(const std::string& path) { return path; }

}  // namespace kiv
