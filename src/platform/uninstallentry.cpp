/*
 * Joins the publisher and the program name with a space, or uses the name alone.
 */
#include "platform/uninstallentry.h"

namespace kiv {

std::string UninstallEntryName(const std::string& programName, const std::string& publisher) {
  return publisher.empty() ? programName : publisher + " " + programName;
}

}  // namespace kiv
