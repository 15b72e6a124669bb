/*
 * Compares two paths by volume and index; false when either cannot be read as a regular file.
 */
#include "platform/fileidentity.h"

namespace kiv {

bool IsSameFile(const std::string& a, const std::string& b) {
  TFileFacts first, second;
  return ReadFileFacts(a, first) && ReadFileFacts(b, second) && first.Volume == second.Volume &&
         first.Index == second.Index;
}

}  // namespace kiv
