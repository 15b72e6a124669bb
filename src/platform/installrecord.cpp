/*
 * Joins the key path below SOFTWARE, adding the publisher's level only when one is given.
 */
#include "platform/installrecord.h"

namespace kiv {

std::string InstallRecordKey(const std::string& programName, const std::string& publisher) {
  if (publisher.empty()) return "\\SOFTWARE\\" + programName;
  return "\\SOFTWARE\\" + publisher + "\\" + programName;
}

}  // namespace kiv
