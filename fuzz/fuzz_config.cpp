// launcher.conf texts into the configuration parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/launcherconfiguration.h"
#include "core/unembed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = kiv::SplitLines(text);
  kiv::TLauncherConfiguration configuration;
  try {
    configuration.LoadFromLines(lines);
  } catch (const kiv::Exception&) {
    // EConvertError for bad Boolean or integer values.
  }
  (void)kiv::SplitDelimitedList(text);
  return 0;
}
