#include "platform/messagetext.h"

#include <atomic>

namespace kiv {
namespace {

std::atomic<TMessageLookup> installedLookup{nullptr};

}  // namespace

void SetMessageLookup(TMessageLookup lookup) { installedLookup.store(lookup); }

std::string Formatted(const std::string& pattern, std::initializer_list<std::string> arguments) {
  std::string result;
  std::string::size_type from = 0;
  auto argument = arguments.begin();
  for (std::string::size_type at = pattern.find("%s"); at != std::string::npos && argument != arguments.end();
       at = pattern.find("%s", from), ++argument) {
    result.append(pattern, from, at - from).append(*argument);
    from = at + 2;
  }
  return result.append(pattern, from, std::string::npos);
}

std::string MessageText(const char* name, std::initializer_list<std::string> arguments) {
  const TMessageLookup lookup = installedLookup.load();
  const char* text = lookup != nullptr ? lookup(name) : nullptr;
  if (text != nullptr) return Formatted(text, arguments);
  // No catalogue below it: the name and the arguments still tell what failed.
  std::string shown = name;
  for (const std::string& each : arguments) shown += " \"" + each + "\"";
  return shown;
}

}  // namespace kiv
