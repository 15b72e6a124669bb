#include "platform/filewalk.h"

namespace kiv {

std::string FileNameKey(const std::string& path) { return path; }

}  // namespace kiv
